// Times the ledger list over books of 10,000 and 50,000 entries: rebuilding after
// one posted entry, and the longest the UI thread is blocked from that post until
// the list is rebuilt; one search keystroke (and the first one after a change,
// which prepares the searched lines), and opening a block of about 5,000 entries.
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "bench_stall.h"
#include "bench_state.h"
#include "bench_timing.h"
#include "features/ledger/ledger_list_model.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"

namespace {

using voma::bench::millisOf;
constexpr double kFrameMillis = 16.0;
constexpr int kRuns = 5;

const char* const kNotes[] = {"", "coffee beans", "lunch with the team", "", "groceries\nmilk, bread", "taxi home",
                              "", "cinema tickets"};

void fillBook(voma::AppState& state, const std::string& bookId, int entries) {
  std::mt19937 random(7);
  for (int i = 0; i < 12; ++i) {
    voma::Account account;
    account.id = "acc-" + std::to_string(i);
    account.bookId = bookId;
    account.name = "Account " + std::to_string(i);
    account.currency = i % 4 == 3 ? "USD" : "CNY";
    state.accounts.push_back(account);
  }
  for (int i = 0; i < 30; ++i) {
    voma::Category category;
    category.id = "c-" + std::to_string(i);
    category.bookId = bookId;
    category.name = "Category " + std::to_string(i);
    state.categories.push_back(category);
  }
  // Two years of entries up to now.
  const voma::TimePoint now = voma::Clock::now();
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::hours(24 * 730));
  for (int i = 0; i < entries; ++i) {
    voma::Tx tx;
    tx.id = "tx-" + std::to_string(i);
    tx.bookId = bookId;
    tx.type = random() % 10 < 8 ? voma::TxType::expense : voma::TxType::income;
    tx.amountCents = 100 + static_cast<std::int64_t>(random() % 100000);
    tx.baseCents = tx.amountCents;
    tx.accountId = "acc-" + std::to_string(random() % 12);
    tx.categoryId = "c-" + std::to_string(random() % 30);
    tx.memberId = state.device.deviceId;
    tx.note = kNotes[random() % std::size(kNotes)];
    tx.happenedAt = now - span * (i + 1) / entries;
    state.transactions.push_back(std::move(tx));
  }
  state.markIdsStale();
}

void report(const char* what, double worst) {
  std::printf("  %-44s %7.2f ms (target %.0f ms: %s)\n", what, worst, kFrameMillis,
              worst <= kFrameMillis ? "met" : "MISSED");
}

// The longest the UI thread is blocked while one entry is posted through the
// event loop and the list rebuilds on the state's notice, until the loop has been
// idle for a while.
double longestBlockOfAPost(voma::AppState& state, std::int64_t cents) {
  QEventLoop loop;
  voma::bench::StallMeter meter(2);
  QTimer::singleShot(10, &loop, [&] {
    state.ledger().addTx("acc-1", cents, "c-2", voma::Clock::now(), voma::TxType::expense);
  });
  QTimer::singleShot(300, &loop, &QEventLoop::quit);
  loop.exec();
  return meter.worstMs();
}

void benchBook(int entries) {
  QTemporaryDir dir;
  std::unique_ptr<voma::AppState> state = voma::bench::loadBenchState(dir);
  fillBook(*state, "book-bench", entries);
  voma::bench::endBenchOpening(*state);

  voma::LedgerListModel model;
  model.setState(state.get());
  std::printf("ledger over %d entries: %d blocks by month\n", entries, model.blockCount());
  double rebuild = 0;
  double keystroke = 0;
  double firstSearch = 0;
  double coldSearch = 0;
  for (int run = 0; run < kRuns; ++run) {
    model.setSearching(false);
    state->ledger().addTx("acc-1", 1234 + run, "c-2", voma::Clock::now(), voma::TxType::expense);
    // The list followed the post on the state's own notice. A notice with no noted
    // change (a pull, a rename, a change of rights) makes it read every entry again:
    // time that rebuild.
    rebuild = std::max(rebuild, millisOf([&] { state->notifyListeners(); }));
    model.setSearching(true);
    const double first = millisOf([&] { model.setSearchText(QStringLiteral("c")); });
    // The first search of all prepares every entry's lines; later ones only the changed entries'.
    (run == 0 ? coldSearch : firstSearch) = std::max(run == 0 ? coldSearch : firstSearch, first);
    keystroke = std::max(keystroke, millisOf([&] { model.setSearchText(QStringLiteral("co")); }));
    keystroke = std::max(keystroke, millisOf([&] { model.setSearchText(QStringLiteral("cof")); }));
    keystroke = std::max(keystroke, millisOf([&] { model.setSearchText(QStringLiteral("coffee 12")); }));
    model.setSearchText({});
  }
  model.setSearching(false);
  double block = 0;
  for (int run = 0; run < kRuns; ++run) block = std::max(block, longestBlockOfAPost(*state, 4321 + run));
  report("full rebuild, a notice with no noted change", rebuild);
  report("longest UI-thread block, post to rebuilt list", block);
  report("search keystroke", keystroke);
  report("first keystroke after a change", firstSearch);
  std::printf("  %-44s %7.2f ms (prepares every entry's searched lines once)\n", "first search after opening", coldSearch);

  // By year: a block of about 5,000 entries in the 10,000-entry book, about
  // 25,000 in the other.
  model.useGrain(3);
  const QString newestYear = model.data(model.index(0), voma::LedgerListModel::BlockKeyRole).toString();
  model.toggleBlock(newestYear);  // opened as the first block: closed to start from
  const int before = model.rowCount();
  model.toggleBlock(newestYear);
  const int opened = model.rowCount() - before;
  model.toggleBlock(newestYear);
  double open = 0;
  double close = 0;
  for (int run = 0; run < kRuns; ++run) {
    open = std::max(open, millisOf([&] { model.toggleBlock(newestYear); }));
    close = std::max(close, millisOf([&] { model.toggleBlock(newestYear); }));
  }
  std::printf("  opening a block of %d rows (a year)%*s %7.2f ms, closing it %.2f ms\n", opened,
              opened >= 10000 ? 10 : 11, "", open, close);
  QCoro::waitFor(state->flushPendingWrites().settled());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  for (const int entries : {10'000, 50'000}) benchBook(entries);
  return 0;
}
