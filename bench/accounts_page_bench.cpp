// Times the accounts page's figures (sections with balances and group sums, the
// net-worth headline and its breakdown by type) over 200 accounts and 50,000
// entries, right after one posted entry. Target: within one 16 ms frame. The
// balances come from the state's figure walk, kept from one change to the next.
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "bench_book.h"
#include "domain/records/account_look.h"
#include "features/accounts/accounts_page_model.h"
#include "features/shell/voma_scope.h"
#include "state/setup/book_setup.h"
#include "state/ledger/book_ledger.h"

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kRuns = 8;
constexpr int kPageAccounts = 200;
constexpr double kTargetMillis = 16.0;

// 200 accounts of every type and four currencies, a third of the merchant
// types' accounts under each of three merchants; the entries spread over all.
void widenBook(voma::AppState& state) {
  const std::string bookId = state.currentBookId;
  std::vector<std::string> merchants;
  for (const char* name : {"Landlord", "Bank", "Shop"}) merchants.push_back(state.setup().addMerchant(name)->id);
  const char* currencies[] = {"CNY", "CNY", "USD", "EUR"};
  for (int i = voma::bench::kAccounts; i < kPageAccounts; ++i) {
    voma::Account account;
    account.id = "acc-" + std::to_string(i);
    account.bookId = bookId;
    account.name = "Account " + std::to_string(i);
    account.type = voma::kAccountTypesInOrder[static_cast<std::size_t>(i) % voma::kAccountTypesInOrder.size()];
    account.currency = currencies[i % 4];
    account.hidden = i % 17 == 0;
    if (voma::usesMerchant(account.type)) account.merchantId = merchants[static_cast<std::size_t>(i) % 3];
    state.accounts.push_back(account);
  }
  int next = 0;
  for (voma::Tx& tx : state.transactions) {
    tx.accountId = "acc-" + std::to_string(next++ % kPageAccounts);
    if (tx.toAccountId) tx.toAccountId = "acc-" + std::to_string((next * 7) % kPageAccounts);
  }
  state.markRowIdsStale("accounts");
  state.notifyListeners();
}

double millisToRebuild(voma::AccountsPageModel& page) {
  const auto start = Steady::now();
  page.setManaging(!page.managing());  // a rebuild, as any notification makes
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  std::unique_ptr<voma::AppState> state = voma::bench::loadBenchBook(dir);
  widenBook(*state);
  voma::VomaScope::attach(state.get());
  voma::AccountsPageModel page;
  std::printf("accounts page over %d accounts and %d entries\n", kPageAccounts, voma::bench::kEntries);
  std::printf("first build: %.2f ms\n", millisToRebuild(page));
  std::mt19937 random(5);
  double worst = 0;
  double worstBlock = 0;
  for (int run = 0; run < kRuns; ++run) {
    const std::string account = "acc-" + std::to_string(random() % kPageAccounts);
    const std::string category = "c-" + std::to_string(1 + random() % (voma::bench::kCategories - 1));
    double afterPost = 0;
    const double block = voma::bench::longestBlockOf(*state, [&] {
      state->ledger().addTx(account, 1234, category, voma::Clock::now(), voma::TxType::expense);
      afterPost = millisToRebuild(page);
    });
    worst = std::max(worst, afterPost);
    worstBlock = std::max(worstBlock, block);
    std::printf("run %d: page figures after one posted entry %.2f ms; UI thread blocked at most %.1f ms from the "
                "post until its writes were in\n",
                run + 1, afterPost, block);
  }
  std::printf("(net worth on the page: %.0f)\n", page.netWorth().value("cents").toDouble());
  std::printf("slowest build after one change: %.2f ms; target %.0f ms: %s\n", worst, kTargetMillis,
              worst <= kTargetMillis ? "met" : "MISSED");
  std::printf("longest UI-thread block, post to page and writes: %.1f ms; target 16 ms: %s\n", worstBlock,
              worstBlock < 16.0 ? "met" : "MISSED");
  voma::VomaScope::attach(nullptr);
  return 0;
}
