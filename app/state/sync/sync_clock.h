#pragma once
// The time and the timers the sync coordination runs on. The program uses the
// wall clock and Qt's timers; tests move a manual clock, so no test waits.
#include <cstdint>
#include <functional>
#include <memory>

namespace voma {

class SyncClock {
 public:
  using TimerId = std::uint64_t;
  virtual ~SyncClock() = default;
  // Milliseconds since the epoch.
  virtual std::int64_t nowMs() const = 0;
  // Calls `fire` once after `ms`; cancelling an unknown or fired timer does nothing.
  virtual TimerId singleShot(std::int64_t ms, std::function<void()> fire) = 0;
  virtual void cancel(TimerId id) = 0;
  // Calls `fire` every `ms` until cancelled.
  virtual TimerId every(std::int64_t ms, std::function<void()> fire) = 0;
};

// The wall clock with timers owned by the returned object.
std::unique_ptr<SyncClock> makeWallSyncClock();

}  // namespace voma
