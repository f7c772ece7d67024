/*
 * Derives one flag from the shared state, at construction and again on each call of the follower's
 * callback, and signals only when the flag flips.
 */
#include "features/me/lock_wizard.h"

#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "state/app_state.h"
#include "state/catalog/book_opening.h"
#include "state/profile/app_lock.h"

namespace voma {

LockWizardModel::LockWizardModel(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  rebuild();
}

LockWizardModel::~LockWizardModel() = default;

void LockWizardModel::rebuild() {
  const AppState* state = VomaScope::state();
  // Without a state nothing is offered, so the flag is false then.
  const bool wanted = state != nullptr && !state->appLock().on && !state->opening().openingJoinPull();
  if (wanted == wanted_) return;
  wanted_ = wanted;
  emit changed();
}

}  // namespace voma
