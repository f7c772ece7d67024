#pragma once
// The book set-up screens for the shots program, over the sample book: the
// category editor adding or editing a category, and the exchange-rate page with
// a manual rate, its mode sheet and its key dialog; the merchants page with its
// dialog; the document settings with the step editor; the settings hub as its
// owner, a manager and a member see it; the categories page, viewed and managed;
// the members and role pages over a book with an owner, managers, members, a
// member with two roles and one whose role is gone.
#include <QQuickView>
#include <functional>

namespace voma {
class AppState;
}

namespace voma::shots {

enum class FxStep { page, modeSheet, keyDialog };
enum class HubRole { owner, manager, member };
enum class MembersShot { page, picker, roleList, roleEditor, accountScope, bookkeeping, memberEdit };

std::function<void(QQuickView&)> withoutGroupScreen(std::function<AppState*()> sampleState);
std::function<void(QQuickView&)> categoryEditorScreen(std::function<AppState*()> sampleState, bool editing);
std::function<void(QQuickView&)> fxScreen(std::function<AppState*()> sampleState, FxStep step);
std::function<void(QQuickView&)> merchantsScreen(std::function<AppState*()> sampleState, bool dialog);
std::function<void(QQuickView&)> documentSettingsScreen(std::function<AppState*()> sampleState, bool editor);
// These set the sample book's kind and this device's role in it.
std::function<void(QQuickView&)> bookSettingsScreen(std::function<AppState*()> sampleState, HubRole role);
std::function<void(QQuickView&)> categoriesScreen(std::function<AppState*()> sampleState, bool managing);
std::function<void(QQuickView&)> membersScreen(std::function<AppState*()> sampleState, MembersShot shot);

}  // namespace voma::shots
