#pragma once
// The entry sheet's screens for the shots program: a small book held in memory,
// the frame over it, the sheet opened from the shell and brought to a state.
#include <QQuickView>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace voma::shots {

// What to do with the open sheet: "empty", "filled", "pick-account",
// "pick-category", "when", "member", "narrow-pad", "transfer", "narrow-transfer",
// "reimburse", "collect", "payees", "shortcuts", "narrow-shortcuts", "leave",
// "edit", "narrow-edit" (an existing entry), "attach" (the attachment sheet),
// "attach-files" (the sheet holding a photo, a PDF and a text file), and
// "no-account", "narrow-no-account" (a book without accounts asks for one instead).
std::function<void(QQuickView&)> composeScreen(const QString& step, const QString& language);
// Every step with the window size it is shown in.
std::vector<std::pair<QString, QSize>> composeSteps();

}  // namespace voma::shots
