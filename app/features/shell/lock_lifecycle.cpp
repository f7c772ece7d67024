#include "features/shell/lock_lifecycle.h"

namespace voma {

void LockLifecycle::change(Lifecycle now) {
  switch (now) {
    case Lifecycle::inactive:
      call(calls_.armAppLock);
      return;
    case Lifecycle::paused:
    case Lifecycle::hidden:
    case Lifecycle::detached:
      if (calls_.setInForeground) calls_.setInForeground(false);
      call(calls_.armAppLock);
      away_ = true;
      return;
    case Lifecycle::resumed:
      call(calls_.refreshScreenWake);
      if (calls_.setInForeground) calls_.setInForeground(true);
      call(calls_.disarmAppLock);
      if (away_) {
        away_ = false;
        call(calls_.releaseViewedFiles);
        call(calls_.maybeRefreshFx);
      }
      return;
  }
}

}  // namespace voma
