#pragma once
// Turns the application's lifecycle into calls on the state: losing focus arms the
// app lock's grace timer, going away also leaves the foreground and remembers the
// absence, and coming back disarms the timer; only a return after a real absence
// releases viewed files and refreshes rates, so a short loss of focus does neither.
#include <functional>

#include "state/app_state.h"
#include "state/profile/app_lock.h"

namespace voma {

using Lifecycle = AppLock::WindowLife;

struct LockGateCalls {
  std::function<void()> refreshScreenWake;
  // The state's own handling: foreground mark, arming and disarming the app lock.
  std::function<void(Lifecycle)> windowLifeChanged;
  std::function<void()> releaseViewedFiles;
  std::function<void()> maybeRefreshFx;
};

class LockLifecycle {
 public:
  explicit LockLifecycle(LockGateCalls calls) : calls_(std::move(calls)) {}
  void change(Lifecycle now);
  bool away() const { return away_; }

 private:
  static void call(const std::function<void()>& f) {
    if (f) f();
  }
  LockGateCalls calls_;
  bool away_ = false;
};

}  // namespace voma
