// Times the figures of the home board over a book of 50,000 entries: the board
// after one posted, edited or deleted entry (whose difference is applied to the
// walk kept since the last board), after a change that walks every entry again,
// and once more before the next change; and the longest the UI thread is blocked
// from each kind of change to its board.
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "bench_book.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "state/figures/book_figures.h"

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kRuns = 5;
constexpr double kTargetMillis = 4.0;

// Every figure the board's cards show, as the home page asks for them.
std::int64_t buildBoard(voma::AppState& state) {
  std::int64_t seen = 0;
  for (voma::DashPeriod period : {voma::DashPeriod::today, voma::DashPeriod::week, voma::DashPeriod::month,
                                  voma::DashPeriod::year}) {
    seen += state.figures().flowOf(period).expense;
  }
  seen += static_cast<std::int64_t>(state.figures().monthDailyFlow().size());
  seen += static_cast<std::int64_t>(state.figures().monthCategoryRank(voma::TxType::expense).size());
  seen += static_cast<std::int64_t>(state.figures().monthCategoryRank(voma::TxType::income).size());
  seen += state.figures().visibleNetWorthBase() + (state.figures().netWorthApproximate() ? 1 : 0);
  seen += static_cast<std::int64_t>(state.figures().counterpartRank(voma::CounterpartKind::receivable).size());
  seen += static_cast<std::int64_t>(state.figures().counterpartRank(voma::CounterpartKind::payable).size());
  return seen;
}

double millisOf(voma::AppState& state, std::int64_t& sink) {
  const auto start = Steady::now();
  sink += buildBoard(state);
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  std::unique_ptr<voma::AppState> state = voma::bench::loadBenchBook(dir);

  std::int64_t sink = 0;
  std::printf("home board over %d entries, %d accounts, %d categories\n", voma::bench::kEntries, voma::bench::kAccounts, voma::bench::kCategories);
  sink += buildBoard(*state);
  std::mt19937 random(11);
  double worstAfterOne = 0;
  for (int run = 0; run < kRuns; ++run) {
    // Posted today, so that every card of the board moves.
    const std::string account = "acc-" + std::to_string(random() % voma::bench::kAccounts);
    const std::string category = "c-" + std::to_string(1 + random() % (voma::bench::kCategories - 1));
    auto start = Steady::now();
    state->ledger().addTx(account, 1234, category, voma::Clock::now(), voma::TxType::expense);
    const double postCall = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    const double afterPost = millisOf(*state, sink);

    const voma::Tx& picked = state->transactions[random() % state->transactions.size()];
    voma::TxEdit edit;
    edit.id = picked.id;
    edit.accountId = picked.accountId;
    edit.amountCents = picked.amountCents + 1;
    edit.categoryId = picked.categoryId;
    edit.toAccountId = picked.toAccountId;
    edit.happenedAt = voma::Clock::now();
    edit.type = picked.type;
    start = Steady::now();
    state->ledger().updateTx(edit);
    const double editCall = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    const double afterEdit = millisOf(*state, sink);

    const std::string gone = state->transactions[random() % state->transactions.size()].id;
    start = Steady::now();
    state->ledger().deleteTx(gone);
    const double deleteCall = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    const double afterDelete = millisOf(*state, sink);

    state->notifyListeners();  // as after any other change: the next build walks everything again
    const double full = millisOf(*state, sink);
    const double again = millisOf(*state, sink);
    worstAfterOne = std::max({worstAfterOne, afterPost, afterEdit, afterDelete});
    std::printf("run %d: board after a post %.2f ms, an edit %.2f ms, a delete %.2f ms; "
                "full recomputation %.2f ms, again before the next change %.2f ms\n",
                run + 1, afterPost, afterEdit, afterDelete, full, again);
    std::printf("       the change itself: post %.2f ms, edit %.2f ms, delete %.2f ms\n", postCall, editCall,
                deleteCall);
    // The writes notify when they end; the board follows, as the home page does.
    QCoro::waitFor(state->flushPendingWrites().settled());
    sink += buildBoard(*state);
  }
  // Each kind of change again, through the event loop: the call, the board after
  // it and its writes, as the home page sees them.
  double worstBlock = 0;
  for (int run = 0; run < kRuns; ++run) {
    worstBlock = std::max(worstBlock, voma::bench::longestBlockOf(*state, [&] {
      state->ledger().addTx("acc-1", 4321, "c-2", voma::Clock::now(), voma::TxType::expense);
      sink += buildBoard(*state);
    }));
    const std::string posted = state->transactions.back().id;
    worstBlock = std::max(worstBlock, voma::bench::longestBlockOf(*state, [&] {
      voma::TxEdit edit;
      edit.id = posted;
      edit.accountId = "acc-1";
      edit.amountCents = 1234;
      edit.categoryId = "c-2";
      edit.happenedAt = voma::Clock::now();
      state->ledger().updateTx(edit);
      sink += buildBoard(*state);
    }));
    worstBlock = std::max(worstBlock, voma::bench::longestBlockOf(*state, [&] {
      state->ledger().deleteTx(posted);
      sink += buildBoard(*state);
    }));
  }
  // Any other change (an account edited, a pull, a book switched) notifies without
  // a noted entry change: the home page then walks every entry again in the turn
  // of the notification.
  double worstFullBlock = 0;
  for (int run = 0; run < kRuns; ++run) {
    worstFullBlock = std::max(worstFullBlock, voma::bench::longestBlockOf(*state, [&] {
      state->notifyListeners();
      sink += buildBoard(*state);
    }));
  }
  std::printf("longest UI-thread block from a post, edit or delete to its board and writes: %.1f ms; target 16 ms: "
              "%s\n",
              worstBlock, worstBlock < 16.0 ? "met" : "MISSED");
  std::printf("longest UI-thread block from any other change to its board (every entry walked again): %.1f ms; "
              "target 16 ms: %s\n",
              worstFullBlock, worstFullBlock < 16.0 ? "met" : "MISSED");
  std::printf("slowest board after one change: %.2f ms; target %.0f ms: %s\n", worstAfterOne, kTargetMillis,
              worstAfterOne < kTargetMillis ? "met" : "MISSED");
  std::printf("(checksum %lld)\n", static_cast<long long>(sink));
  QCoro::waitFor(state->flushPendingWrites().settled());
  return 0;
}
