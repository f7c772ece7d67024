// Times building the home board's cards, as the page shows them (every card type,
// the texts and the lists handed to the views), over a book of 50,000 entries
// right after one posted entry. Target: within one 16 ms frame.
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "bench_book.h"
#include "features/home/home_board.h"
#include "features/shell/voma_scope.h"
#include "state/ledger/book_ledger.h"
#include "state/figures/book_figures.h"

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kRuns = 8;
constexpr double kTargetMillis = 16.0;

// The clock covers rebuild() alone, so the entry has to be posted before this is called.
double millisToRebuild(voma::HomeBoard& board) {
  const auto start = Steady::now();
  board.rebuild();
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  std::unique_ptr<voma::AppState> state = voma::bench::loadBenchBook(dir);
  // Each card is added and awaited before the board is built, so the first timed build already has
  // them and no run pays for adding one.
  for (auto type : {voma::DashCardType::netWorth, voma::DashCardType::receivable, voma::DashCardType::payable})
    QCoro::waitFor(state->figures().addDashCard(type));
  // HomeBoard is constructed without a state argument, so the scope is given the state first.
  voma::VomaScope::attach(state.get());
  voma::HomeBoard board;
  std::printf("home board of %zu cards over %d entries\n", state->figures().dashCards.size(), voma::bench::kEntries);
  std::printf("first build (every entry walked): %.2f ms\n", millisToRebuild(board));
  std::mt19937 random(5);
  double worst = 0;
  double worstBlock = 0;
  for (int run = 0; run < kRuns; ++run) {
    const std::string account = "acc-" + std::to_string(random() % voma::bench::kAccounts);
    // The remainder runs from 0 to kCategories - 2, so the id runs from c-1 to c-(kCategories - 1)
    // and c-0 is left out. kCategories must stay above 1, or this divides by zero.
    const std::string category = "c-" + std::to_string(1 + random() % (voma::bench::kCategories - 1));
    double afterPost = 0;
    const double block = voma::bench::longestBlockOf(*state, [&] {
      state->ledger().addTx(account, 1234, category, voma::Clock::now(), voma::TxType::expense);
      // Rebuilding inside the measured call makes its time count towards block as well as
      // afterPost.
      afterPost = millisToRebuild(board);
    });
    worst = std::max(worst, afterPost);
    worstBlock = std::max(worstBlock, block);
    std::printf("run %d: cards after one posted entry %.2f ms; UI thread blocked at most %.1f ms from the post "
                "until its writes were in\n",
                run + 1, afterPost, block);
  }
  // Card and row are picked by position: the second card, its third row. If either is absent,
  // QVariant falls back to empty values and 0 is printed.
  const QVariantMap year = board.cards().value(1).toMap().value("rows").toList().value(2).toMap();
  std::printf("(this year's expense on the board: %.0f)\n", year.value("expense").toDouble());
  std::printf("slowest build after one change: %.2f ms; target %.0f ms: %s\n", worst, kTargetMillis,
              worst <= kTargetMillis ? "met" : "MISSED");
  std::printf("longest UI-thread block, post to cards and writes: %.1f ms; target 16 ms: %s\n", worstBlock,
              worstBlock < 16.0 ? "met" : "MISSED");
  // The scope holds a bare pointer, so it is cleared before state is destroyed at the end of main.
  voma::VomaScope::attach(nullptr);
  return 0;
}
