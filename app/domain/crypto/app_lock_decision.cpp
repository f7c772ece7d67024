/*
 * Turns an unlock status into its effect; an invalidated key counts as lost whatever
 * destroyOnLockout says.
 */
#include "domain/crypto/app_lock_decision.h"

namespace voma {

AppLockEffect appLockDecision(HardwareAuth status, bool destroyOnLockout) {
  if (status == HardwareAuth::invalidated) return AppLockEffect::keyLost;
  if (status == HardwareAuth::lockout && destroyOnLockout) return AppLockEffect::wipe;
  return AppLockEffect::none;
}

}  // namespace voma
