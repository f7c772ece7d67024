/*
 * Answers the frame's overlay, input, shortcut, title and size questions from the arguments alone,
 * keeping no state. A chosen overlay can be turned into its name, and ShellRules::inputOpen
 * applies the rule of pagesTakeInput to that name. The enum, the name table and the compared
 * strings therefore have to change together.
 */
#include "features/shell/shell_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "theme/layout_rules.h"

namespace voma {

GateOverlay gateOverlay(const GateInputs& in) {
  // With the key lost and the app locked, recovery wins because it is tested first.
  if (in.appKeyLost) return GateOverlay::recovery;
  if (in.locked) return GateOverlay::unlock;
  // The removed-book dialog must stay usable, so nothing covers it.
  if (in.removedBookPending) return GateOverlay::removalPending;
  if (in.openingRevealed || in.pendingBookTransfer) return GateOverlay::opening;
  if (in.uploadCompleted) return GateOverlay::completion;
  if (in.resumeRunning) return GateOverlay::resume;
  if (in.transferRecoveryError) return GateOverlay::transferError;
  return GateOverlay::none;
}

const char* gateOverlayName(GateOverlay overlay) {
  // Indexed by the enum's value, so the order must match GateOverlay; at() throws for a value
  // outside the table.
  static constexpr std::array<const char*, 8> names{"none",       "recovery", "unlock", "removalPending",
                                                    "opening",    "completion", "resume", "transferError"};
  return names.at(static_cast<std::size_t>(overlay));
}

bool pagesTakeInput(GateOverlay overlay) {
  return overlay != GateOverlay::recovery && overlay != GateOverlay::unlock;
}

bool ShellRules::inputOpen(const QString& overlay) {
  return overlay != QLatin1String("recovery") && overlay != QLatin1String("unlock");
}

int shortcutAction(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
  // Shift or Alt, or a digit of the keypad, is another shortcut.
  if (modifiers & Qt::KeypadModifier) return kShortcutNone;
  // Equality rather than a bit test: Ctrl+Shift leaves two bits in held and is refused.
  if (held != Qt::ControlModifier && held != Qt::MetaModifier) return kShortcutNone;
  if (key == Qt::Key_N) return kShortcutCompose;
  if (key >= Qt::Key_1 && key <= Qt::Key_4) return key - Qt::Key_1;
  return kShortcutNone;
}

QString frameTitle(const QString& localeName, bool hasBook, const QString& bookName) {
  QString title = localeName.startsWith(QLatin1String("zh")) ? QStringLiteral("Voma") : QStringLiteral("VOMA");
  if (hasBook) title += QStringLiteral(" · ") + bookName;
  return title;
}

bool opensAsPanel(double windowWidth, bool insidePanel) {
  return isWideLayout(windowWidth) && !insidePanel;
}

// A height of 700 gives 652, 30 gives 0 instead of -18, and 1000 stops at 900.
double panelContentHeight(double windowHeight) { return std::clamp(windowHeight - 48.0, 0.0, 900.0); }

int openingPercent(double done, double total) {
  // The negated comparison also catches a NaN total.
  if (!(total > 0) || !std::isfinite(done) || !std::isfinite(total)) return -1;
  // 1 of 8 is 12.5 and becomes 13; 9 of 8 is held at 100.
  return static_cast<int>(std::clamp(std::round(done * 100.0 / total), 0.0, 100.0));
}

}  // namespace voma
