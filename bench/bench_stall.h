#pragma once
// The longest the UI thread went without serving its event loop: the largest gap
// between the ticks of a fine timer while the meter watches. A program that runs
// the state's work through the event loop reads here how long a frame would wait.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace voma::bench {

// With VOMA_BENCH_STALLS set, prints the monotonic clock's time with a name, so
// that a profile's samples can be told apart by the part of the benchmark they fell in.
inline void markPhase(const char* name) {
  if (!std::getenv("VOMA_BENCH_STALLS")) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(stderr, "phase %s at %ld.%06ld\n", name, static_cast<long>(now.tv_sec), now.tv_nsec / 1000);
}

class StallMeter {
 public:
  // Watches from the start unless told otherwise.
  explicit StallMeter(int tickMs = 5, bool watching = true) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (watching_) {
        worst_ = std::max(worst_, sinceTick());
        if (sinceTick() > 16 && std::getenv("VOMA_BENCH_STALLS")) printStall();
      }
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
  // With VOMA_BENCH_STALLS set, each stall beyond a frame is printed with the
  // monotonic clock's time at its end, to be matched with a profile's samples.
  void printStall() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "stall %.0f ms ending at %ld.%06ld\n", sinceTick(), static_cast<long>(now.tv_sec),
                 now.tv_nsec / 1000);
  }

  double sinceTick() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }

  QTimer timer_;
  QElapsedTimer clock_;
  bool watching_ = false;
  double worst_ = 0;
};

}  // namespace voma::bench
