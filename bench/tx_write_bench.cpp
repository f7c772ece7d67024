// Posting, editing and deleting one entry in a book of 50,000 entries: how long
// each call takes on the UI thread, and the longest the UI thread was blocked from
// the call until the entry's writes were committed (the largest gap between the
// ticks of a 2 ms timer meanwhile). Each must stay within one 16 ms frame.
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "bench_book.h"
#include "bench_state.h"
#include "bench_timing.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"

namespace {

using voma::bench::millisOf;
constexpr int kRuns = 7;
constexpr double kFrameMillis = 16.0;

struct Timing {
  double callMs = 0;
  double blockMs = 0;
};

// One change: the call itself, then the event loop until its writes are in.
Timing timeChange(voma::AppState& state, const std::function<void()>& change) {
  Timing timing;
  timing.blockMs = voma::bench::longestBlockOf(state, [&] { timing.callMs = millisOf(change); });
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
  Timing worstPost, worstEdit, worstDelete;
  const auto keepWorst = [](Timing& worst, const Timing& one) {
    worst.callMs = std::max(worst.callMs, one.callMs);
    worst.blockMs = std::max(worst.blockMs, one.blockMs);
  };
  for (int run = 0; run < kRuns; ++run) {
    const Timing post = timeChange(*state, [&] {
      voma::TxExtras extras;
      extras.note = "bench " + std::to_string(run);
      state->ledger().addTx(accountId, 1234 + run, "c-1", voma::Clock::now(), voma::TxType::expense, extras);
    });
    const std::string id = state->transactions.back().id;
    const Timing edit = timeChange(*state, [&] {
      voma::TxEdit change;
      change.id = id;
      change.accountId = accountId;
      change.amountCents = 4321 + run;
      change.categoryId = "c-1";
      change.happenedAt = voma::Clock::now();
      change.note = "edited";
      state->ledger().updateTx(change);
    });
    const Timing gone = timeChange(*state, [&] { state->ledger().deleteTx(id); });
    std::printf("run %d: post %.2f ms (UI blocked at most %.1f ms), edit %.2f ms (%.1f ms), delete %.2f ms (%.1f ms)\n",
                run + 1, post.callMs, post.blockMs, edit.callMs, edit.blockMs, gone.callMs, gone.blockMs);
    keepWorst(worstPost, post);
    keepWorst(worstEdit, edit);
    keepWorst(worstDelete, gone);
  }
  const double longest = std::max({worstPost.blockMs, worstEdit.blockMs, worstDelete.blockMs});
  std::printf("slowest call: post %.2f ms, edit %.2f ms, delete %.2f ms; longest UI-thread block %.1f ms (%s, target "
              "under %.0f ms)\n",
              worstPost.callMs, worstEdit.callMs, worstDelete.callMs, longest, longest < kFrameMillis ? "met" : "MISSED",
              kFrameMillis);
  return 0;
}
