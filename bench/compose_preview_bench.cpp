// Times the entry sheet's balance preview over a book of 100,000 entries and 40
// accounts in two currencies: the full pass after a change of the state (once per
// notification), and one key press in the amount field with the preview line
// read again, as the sheet does on every key. The preview's share of a key press
// must stay under 0.5 ms.
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_state.h"
#include "bench_timing.h"
#include "features/compose/compose_sheet.h"
#include "state/app_state.h"

namespace {

using voma::bench::millisOf;
constexpr int kEntries = 100'000;
constexpr int kAccounts = 40;
constexpr int kKeys = 200;
constexpr double kPreviewTargetMillis = 0.5;

void fillBook(voma::AppState& state, const std::string& bookId) {
  for (voma::Book& book : state.books) {
    if (book.id == bookId) book.baseCurrency = "CNY";
  }
  std::mt19937 random(11);
  for (int i = 0; i < kAccounts; ++i) {
    voma::Account account;
    account.id = "acc-" + std::to_string(i);
    account.bookId = bookId;
    account.name = "Account " + std::to_string(i);
    account.currency = i % 4 == 3 ? "USD" : "CNY";
    account.type = i % 5 == 4 ? voma::AccountType::credit : voma::AccountType::cash;
    account.openingCents = 1'000'000;
    state.accounts.push_back(account);
  }
  const voma::TimePoint now = voma::Clock::now();
  for (int i = 0; i < kEntries; ++i) {
    voma::Tx tx;
    tx.id = "tx-" + std::to_string(i);
    tx.bookId = bookId;
    tx.type = i % 10 == 9 ? voma::TxType::transfer : (i % 7 == 0 ? voma::TxType::income : voma::TxType::expense);
    tx.amountCents = 100 + static_cast<std::int64_t>(random() % 100000);
    tx.accountId = "acc-" + std::to_string(random() % kAccounts);
    tx.currency = "CNY";
    if (tx.type == voma::TxType::transfer) tx.toAccountId = "acc-" + std::to_string(random() % kAccounts);
    tx.happenedAt = now - std::chrono::minutes(i);
    state.transactions.push_back(std::move(tx));
  }
  state.markIdsStale();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  std::unique_ptr<voma::AppState> state = voma::bench::loadBenchState(dir);
  fillBook(*state, "book-bench");

  voma::ComposeSheet sheet;
  sheet.setState(state.get());
  sheet.open();
  sheet.setType(0);
  std::printf("balance preview over %d entries, %d accounts\n", kEntries, kAccounts);

  double worstPass = 0;
  for (int run = 0; run < 5; ++run) {
    state->notifyListeners();  // marks the preview stale, as every change of the state does
    worstPass = std::max(worstPass, millisOf([&] { (void)sheet.worthLine(); }));
  }

  std::vector<double> previews;
  std::vector<double> presses;
  const char* const keys[] = {"1", "2", "+", "3", "back", "back", "0", "."};
  for (int i = 0; i < kKeys; ++i) {
    const QString key = QString::fromLatin1(keys[i % 8]);
    presses.push_back(millisOf([&] {
      sheet.pressKey(key);
      previews.push_back(millisOf([&] {
        (void)sheet.worthLine();
        (void)sheet.worthChange();
      }));
    }));
    if (i % 40 == 39) sheet.clearAmount();
  }
  // A few presses through the event loop, with whatever they leave for it.
  double block = 0;
  for (const char* key : keys) {
    block = std::max(block, voma::bench::longestBlockOf(*state, [&] {
      sheet.pressKey(QString::fromLatin1(key));
      (void)sheet.worthLine();
      (void)sheet.worthChange();
    }));
  }
  std::sort(previews.begin(), previews.end());
  std::sort(presses.begin(), presses.end());
  const double median = previews[previews.size() / 2];
  const double worst = previews.back();
  std::printf("full pass after a change: %.2f ms (once per notification)\n", worstPass);
  std::printf("key press: median %.3f ms, slowest %.3f ms in all\n", presses[presses.size() / 2], presses.back());
  std::printf("preview's share of a key press: median %.3f ms, slowest %.3f ms; target %.1f ms: %s\n", median, worst,
              kPreviewTargetMillis, worst < kPreviewTargetMillis ? "met" : "MISSED");
  std::printf("longest UI-thread block of a key press through the event loop: %.2f ms (target 16 ms: %s)\n", block,
              block < 16.0 ? "met" : "MISSED");
  QCoro::waitFor(state->flushPendingWrites().settled());
  return 0;
}
