/*
 * Pulls the shown book's sync activity from the current state into the inherited display, once on
 * construction and again whenever the follower calls back.
 */
#include "features/shell/mode_chip_status.h"

#include "features/home/sync_status_board.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "state/app_state.h"

namespace voma {

ModeChipStatus::ModeChipStatus(QObject* parent)
    : BookSyncFace(parent),
      follower_(std::make_unique<StateFollower>(StateFollower::Pulses::syncOnly, [this] { rebuild(); })) {
  rebuild();
}

ModeChipStatus::~ModeChipStatus() = default;

void ModeChipStatus::rebuild() {
  const AppState* state = VomaScope::state();
  showActivity(readSyncActivity(state, shownBook(state)).activity);
  // Sent on every rebuild, even when the activity is the same.
  emit changed();
}

}  // namespace voma
