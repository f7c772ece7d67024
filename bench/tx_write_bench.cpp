// Posting, editing and deleting one entry in a book of 50,000 entries: how long
// each call takes on the UI thread, and the longest the UI thread was blocked from
// the call until the entry's writes were committed (the largest gap between the
// ticks of a 5 ms timer meanwhile). Each must stay within one 16 ms frame.
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "bench_book.h"
#include "bench_timing.h"
#include "state/app_state.h"

namespace {

using voma::bench::millisOf;
constexpr int kRuns = 7;
constexpr double kFrameMillis = 16.0;

// The largest gap between the ticks of a 5 ms timer while it watches.
class StallMeter {
 public:
  StallMeter() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (watching_) worst_ = std::max(worst_, clock_.restart());
    });
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.start(5);
  }
  void watch() {
    worst_ = 0;
    clock_.start();
    watching_ = true;
  }
  qint64 stop() {
    worst_ = std::max(worst_, clock_.elapsed());
    watching_ = false;
    return worst_;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  bool watching_ = false;
  qint64 worst_ = 0;
};

struct Timing {
  double callMs = 0;
  qint64 blockMs = 0;
};

// One change: the call itself, then the event loop until its writes are in.
Timing timeChange(voma::AppState& state, StallMeter& meter, const std::function<void()>& change) {
  Timing timing;
  meter.watch();
  timing.callMs = millisOf(change);
  QCoro::waitFor(state.flushPendingWrites().settled());
  timing.blockMs = meter.stop();
  return timing;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  std::unique_ptr<voma::AppState> state = voma::bench::loadBenchState(dir, false);
  const std::string bookId = voma::bench::addFilledBook(*state);
  QCoro::waitFor(state->persistTxRows(bookId));
  QCoro::waitFor(state->flushPendingWrites().settled());
  state->nextId("tx");  // an opened book's entries were read for minting once already
  const std::string accountId = "acc-0";  // CNY, written by this device's owner

  std::printf("posting, editing and deleting one entry in a book of %zu entries\n", state->transactions.size());
  StallMeter meter;
  Timing worstPost, worstEdit, worstDelete;
  const auto keepWorst = [](Timing& worst, const Timing& one) {
    worst.callMs = std::max(worst.callMs, one.callMs);
    worst.blockMs = std::max(worst.blockMs, one.blockMs);
  };
  for (int run = 0; run < kRuns; ++run) {
    const Timing post = timeChange(*state, meter, [&] {
      voma::TxExtras extras;
      extras.note = "bench " + std::to_string(run);
      state->addTx(accountId, 1234 + run, "c-1", voma::Clock::now(), voma::TxType::expense, extras);
    });
    const std::string id = state->transactions.back().id;
    const Timing edit = timeChange(*state, meter, [&] {
      voma::TxEdit change;
      change.id = id;
      change.accountId = accountId;
      change.amountCents = 4321 + run;
      change.categoryId = "c-1";
      change.happenedAt = voma::Clock::now();
      change.note = "edited";
      state->updateTx(change);
    });
    const Timing gone = timeChange(*state, meter, [&] { state->deleteTx(id); });
    std::printf("run %d: post %.2f ms (UI blocked at most %lld ms), edit %.2f ms (%lld ms), delete %.2f ms (%lld ms)\n",
                run + 1, post.callMs, static_cast<long long>(post.blockMs), edit.callMs,
                static_cast<long long>(edit.blockMs), gone.callMs, static_cast<long long>(gone.blockMs));
    keepWorst(worstPost, post);
    keepWorst(worstEdit, edit);
    keepWorst(worstDelete, gone);
  }
  const qint64 longest = std::max({worstPost.blockMs, worstEdit.blockMs, worstDelete.blockMs});
  std::printf("slowest call: post %.2f ms, edit %.2f ms, delete %.2f ms; longest UI-thread block %lld ms (%s, target "
              "under %.0f ms)\n",
              worstPost.callMs, worstEdit.callMs, worstDelete.callMs, static_cast<long long>(longest),
              static_cast<double>(longest) < kFrameMillis ? "met" : "MISSED", kFrameMillis);
  return 0;
}
