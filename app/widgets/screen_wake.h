#pragma once
// Keeps the display awake while at least one owner asks for it. Owners (any
// object, compared by identity) need not know about each other; the platform's
// screen-wake service is reached through one toggle that may fail.
#include <QCoro/QCoroTask>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace voma {

class ScreenWake {
 public:
  // Turns the platform's wake request on or off; false (or a throw) is a failure.
  using Toggle = std::function<QCoro::Task<bool>(bool on)>;

  explicit ScreenWake(Toggle toggle) : toggle_(std::move(toggle)) {}

  // Adds (on) or removes (off) the owner, then brings the platform in line.
  QCoro::Task<> setFor(const void* owner, bool on);
  // Applies the wanted state again even when it seems applied already: the
  // platform may have dropped the request while the window was in the background.
  QCoro::Task<> refresh();

  bool wanted() const { return !owners_.empty(); }

 private:
  QCoro::Task<> sync(bool force);
  QCoro::Task<bool> tryToggle(bool on);

  Toggle toggle_;
  std::set<const void*> owners_;
  std::optional<bool> applied_;  // none at start and after a failed toggle
  uint64_t generation_ = 0;
};

// The platform's toggle: the desktop's screen-saver inhibition over the session
// bus on Linux (nothing to do without a session bus), the display-required
// execution state on Windows.
ScreenWake::Toggle platformScreenWakeToggle();

// The process-wide service on the platform toggle. UI thread only.
QCoro::Task<> setScreenWakeFor(const void* owner, bool on);
QCoro::Task<> refreshScreenWake();

}  // namespace voma
