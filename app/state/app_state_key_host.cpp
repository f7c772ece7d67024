// What the profile and the app lock reach of the core.
#include "state/app_state.h"
#include "state/catalog/book_opening.h"
#include "state/profile/app_lock.h"
#include "state/profile/app_profile.h"

namespace voma {

bool AppState::isLocked() const { return appLock_->isLocked(); }

bool AppState::appLockOn() const { return appLock_->on; }

const std::optional<Bytes>& AppState::appKey() const { return appLock_->appKey(); }

}  // namespace voma
