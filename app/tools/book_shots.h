#pragma once
// The book set-up screens for the shots program, over the sample book: the
// category editor adding or editing a category, and the exchange-rate page with
// a manual rate, its mode sheet and its key dialog; the merchants page with its
// dialog; the document settings with the step editor.
#include <QQuickView>
#include <functional>

namespace voma {
class AppState;
}

namespace voma::shots {

enum class FxStep { page, modeSheet, keyDialog };

std::function<void(QQuickView&)> categoryEditorScreen(std::function<AppState*()> sampleState, bool editing);
std::function<void(QQuickView&)> fxScreen(std::function<AppState*()> sampleState, FxStep step);
std::function<void(QQuickView&)> merchantsScreen(std::function<AppState*()> sampleState, bool dialog);
std::function<void(QQuickView&)> documentSettingsScreen(std::function<AppState*()> sampleState, bool editor);

}  // namespace voma::shots
