/*
 * Passes lifecycle changes to callbacks, any of which may be unset.
 */
#include "features/shell/lock_lifecycle.h"

namespace voma {

void LockLifecycle::change(Lifecycle now) {
  if (now == Lifecycle::resumed) call(calls_.refreshScreenWake);
  if (calls_.windowLifeChanged) calls_.windowLifeChanged(now);
  switch (now) {
    case Lifecycle::inactive:
      return;
    case Lifecycle::paused:
    case Lifecycle::hidden:
    case Lifecycle::detached:
      away_ = true;
      return;
    case Lifecycle::resumed:
      // Paused, inactive, resumed still counts as a return, because inactive leaves the flag set;
      // a second resumed finds it cleared.
      if (away_) {
        away_ = false;
        call(calls_.releaseViewedFiles);
        call(calls_.maybeRefreshFx);
      }
      return;
  }
}

}  // namespace voma
