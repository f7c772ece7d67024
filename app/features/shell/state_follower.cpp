/*
 * Ties one callback to the signals of whichever state the scope currently holds, moving the
 * connections over at each switch.
 */
#include "features/shell/state_follower.h"

#include "features/shell/voma_scope.h"
#include "state/app_state.h"

namespace voma {

StateFollower::StateFollower(std::function<void()> onChange, QObject* parent)
    : StateFollower(Pulses::every, std::move(onChange), parent) {}

StateFollower::StateFollower(Pulses pulses, std::function<void()> onChange, QObject* parent)
    : QObject(parent), pulses_(pulses), onChange_(std::move(onChange)) {
  VomaScope::onSwitch(this, [this] {
    // Reconnects before the callback, so a change the callback causes in the new state is already
    // heard.
    follow();
    onChange_();
  });
  follow();
}

void StateFollower::follow() {
  // Without this the previous state would go on triggering the callback.
  disconnect(changed_);
  disconnect(sync_);
  if (AppState* state = VomaScope::state()) {
    if (pulses_ == Pulses::every) changed_ = connect(state, &AppState::changed, this, [this] { onChange_(); });
    sync_ = connect(state, &AppState::syncStatusChanged, this, [this] { onChange_(); });
  }
}

}  // namespace voma
