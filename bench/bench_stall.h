#pragma once
// The longest the UI thread went without serving its event loop: the largest gap
// between the ticks of a fine timer while the meter watches. A program that runs
// the state's work through the event loop reads here how long a frame would wait.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace voma::bench {

class StallMeter {
 public:
  // Watches from the start unless told otherwise.
  explicit StallMeter(int tickMs = 5, bool watching = true) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (watching_) worst_ = std::max(worst_, sinceTick());
      clock_.restart();
    });
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.start(tickMs);
    clock_.start();
    watching_ = watching;
  }
  // Watches (again) from now; the worst seen so far stays unless `fresh`.
  void watch(bool fresh = false) {
    if (fresh) worst_ = 0;
    clock_.restart();
    watching_ = true;
  }
  // Stops watching; the gap up to now counts.
  void pause() {
    if (watching_) worst_ = std::max(worst_, sinceTick());
    watching_ = false;
  }
  // The largest gap in milliseconds, the one still open included.
  double worstMs() const { return watching_ ? std::max(worst_, sinceTick()) : worst_; }

 private:
  double sinceTick() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }

  QTimer timer_;
  QElapsedTimer clock_;
  bool watching_ = false;
  double worst_ = 0;
};

}  // namespace voma::bench
