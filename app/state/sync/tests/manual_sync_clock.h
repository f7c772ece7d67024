#pragma once
// A clock that moves only when a test advances it, firing the timers that fall due
// in time order.
#include <map>
#include <utility>

#include "state/sync/sync_clock.h"

namespace voma::tests {

class ManualSyncClock : public SyncClock {
 public:
  explicit ManualSyncClock(std::int64_t start = 1'700'000'000'000) : now_(start) {}

  std::int64_t nowMs() const override { return now_; }
  TimerId singleShot(std::int64_t ms, std::function<void()> fire) override {
    const TimerId id = ++lastId_;
    timers_[id] = Timer{now_ + ms, 0, std::move(fire)};
    return id;
  }
  void cancel(TimerId id) override { timers_.erase(id); }
  TimerId every(std::int64_t ms, std::function<void()> fire) override {
    timers_[++lastId_] = Timer{now_ + ms, ms, std::move(fire)};
    return lastId_;
  }

  // Moves the time forward, firing every timer due on the way.
  void advance(std::int64_t ms) {
    const std::int64_t end = now_ + ms;
    for (;;) {
      auto due = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.at <= end && (due == timers_.end() || it->second.at < due->second.at)) due = it;
      }
      if (due == timers_.end()) break;
      now_ = due->second.at;
      std::function<void()> fire = due->second.fire;
      if (due->second.period > 0) {
        due->second.at += due->second.period;
      } else {
        timers_.erase(due);
      }
      fire();
    }
    now_ = end;
  }
  std::size_t armed() const { return timers_.size(); }

 private:
  struct Timer {
    std::int64_t at;
    std::int64_t period;
    std::function<void()> fire;
  };
  std::int64_t now_;
  std::map<TimerId, Timer> timers_;
  TimerId lastId_ = 0;
};

}  // namespace voma::tests
