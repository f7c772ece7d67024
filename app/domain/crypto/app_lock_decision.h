#pragma once
// What a failed unlock with the hardware key leads to. Only a lockout can wipe,
// and only when the user asked for it: a transient error (cancel, a busy sensor,
// an unreachable host) never counts against the user.
#include "domain/platform/hardware_auth.h"

namespace voma {

enum class AppLockEffect { none, keyLost, wipe };

AppLockEffect appLockDecision(HardwareAuth status, bool destroyOnLockout);

}  // namespace voma
