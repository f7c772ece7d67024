/*
 * Drives sync timing from the system clock and Qt timers. Both kinds of timer are kept by id in
 * one map, which `cancel` uses to stop them; delivery needs a running Qt event loop.
 */
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <map>

#include "state/sync/sync_clock.h"

namespace voma {
namespace {

class WallSyncClock : public SyncClock {
 public:
  std::int64_t nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }

  TimerId singleShot(std::int64_t ms, std::function<void()> fire) override {
    const TimerId id = ++lastId_;
    auto* timer = new QTimer(&owner_);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, &owner_, [this, id, fire = std::move(fire)] {
      // Forgets the id first, so the callback runs with its own timer already gone from the map.
      cancel(id);
      fire();
    });
    timers_[id] = timer;
    timer->start(static_cast<int>(ms));
    return id;
  }

  void cancel(TimerId id) override {
    const auto found = timers_.find(id);
    // Cancelling an unknown or already fired id does nothing.
    if (found == timers_.end()) return;
    found->second->stop();
    // Deletion is deferred because a timer may be cancelled from inside its own timeout signal.
    found->second->deleteLater();
    timers_.erase(found);
  }

  TimerId every(std::int64_t ms, std::function<void()> fire) override {
    const TimerId id = ++lastId_;
    auto* timer = new QTimer(&owner_);
    QObject::connect(timer, &QTimer::timeout, &owner_, std::move(fire));
    timers_[id] = timer;
    timer->start(static_cast<int>(ms));
    return id;
  }

 private:
  QObject owner_;  // deletes every timer with the clock
  std::map<TimerId, QTimer*> timers_;
  TimerId lastId_ = 0;
};

}  // namespace

std::unique_ptr<SyncClock> makeWallSyncClock() { return std::make_unique<WallSyncClock>(); }

}  // namespace voma
