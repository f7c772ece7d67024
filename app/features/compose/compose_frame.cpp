/*
 * Decides where the entry dialog may be dragged and whether a new entry may open, and hands the
 * second answer to QML as a word. The permission is asked before the accounts, so a member without
 * it is refused even in an empty book.
 */
#include "features/compose/compose_frame.h"

#include <algorithm>

#include "features/shell/voma_scope.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"

namespace voma {

QPointF clampComposeOffset(QPointF offset, double w, double h) {
  // In a 1200 x 800 window this gives 900: the centred dialog starts at 180, so its left edge can
  // reach 1080 and 120 pixels stay visible.
  const double xLimit = (w + kComposeDialogWidth) / 2 - 120;
  const double yLow = (kComposeDialogHeight - h) / 2 - 24;
  const double yHigh = (h + kComposeDialogHeight) / 2 - 56;
  // Below a height of 32 yHigh drops under yLow, and std::clamp needs ordered bounds.
  return {std::clamp(offset.x(), -xLimit, xLimit), std::clamp(offset.y(), yLow, std::max(yLow, yHigh))};
}

ComposeOpening composeOpening(const AppState& state, bool apply) {
  if (!(apply ? state.setup().canApplyDocs() : state.members().canWrite())) return ComposeOpening::refuse;
  if (state.accountsOf(state.currentBookId).empty()) return ComposeOpening::noAccount;
  return ComposeOpening::open;
}

QString ComposeFrame::opening(bool apply) {
  const AppState* state = VomaScope::state();
  if (!state) return QStringLiteral("refuse");
  switch (composeOpening(*state, apply)) {
    case ComposeOpening::refuse:
      return QStringLiteral("refuse");
    case ComposeOpening::noAccount:
      return QStringLiteral("noAccount");
    case ComposeOpening::open:
      break;
  }
  return QStringLiteral("open");
}

}  // namespace voma
