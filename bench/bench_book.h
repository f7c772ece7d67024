#pragma once
// The book the benchmarks measure: a state over private stores in a temporary
// folder, with one local book of 50,000 entries spread over two years up to now.
#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <memory>
#include <random>
#include <string>

#include "bench_state.h"
#include "state/app_state.h"
#include "state/catalog/book_catalog.h"

namespace voma::bench {

constexpr int kEntries = 50'000;
constexpr int kAccounts = 24;
constexpr int kCategories = 40;

inline void fillBook(AppState& state, const std::string& bookId) {
  std::mt19937 random(7);
  const AccountType types[] = {AccountType::cash, AccountType::credit, AccountType::debit,
                              AccountType::liability, AccountType::receivable};
  const char* currencies[] = {"CNY", "CNY", "USD", "EUR"};
  for (int i = 0; i < kAccounts; ++i) {
    Account account;
    account.id = "acc-" + std::to_string(i);
    account.bookId = bookId;
    account.name = "Account " + std::to_string(i);
    account.type = types[i % 5];
    account.currency = currencies[i % 4];
    account.openingCents = 100000;
    state.accounts.push_back(account);
  }
  for (int i = 0; i < kCategories; ++i) {
    Category category;
    category.id = "c-" + std::to_string(i);
    category.bookId = bookId;
    category.name = "Category " + std::to_string(i);
    category.type = i % 4 == 0 ? TxType::income : TxType::expense;
    state.categories.push_back(category);
  }
  // Two years of entries up to now, spread evenly.
  const TimePoint now = Clock::now();
  const auto span = std::chrono::hours(24 * 730);
  for (int i = 0; i < kEntries; ++i) {
    Tx tx;
    tx.id = "tx-" + std::to_string(i);
    tx.bookId = bookId;
    const int kind = static_cast<int>(random() % 10);
    tx.type = kind < 7 ? TxType::expense : kind < 9 ? TxType::income : TxType::transfer;
    tx.amountCents = 100 + static_cast<std::int64_t>(random() % 100000);
    tx.baseCents = tx.amountCents;
    tx.accountId = "acc-" + std::to_string(random() % kAccounts);
    if (tx.type == TxType::transfer) tx.toAccountId = "acc-" + std::to_string(random() % kAccounts);
    if (tx.type != TxType::transfer) tx.categoryId = "c-" + std::to_string(random() % kCategories);
    tx.memberId = state.device.deviceId;
    tx.happenedAt = now - std::chrono::duration_cast<std::chrono::microseconds>(span) * (i + 1) / kEntries;
    state.transactions.push_back(std::move(tx));
  }
  state.markIdsStale();
}

// A new local book "Bench" in CNY made the way a user makes one, holding the
// entries in memory (not yet written to the vault); answers its id.
inline std::string addFilledBook(AppState& state) {
  NewBookOptions options;
  options.name = "Bench";
  options.baseCurrency = "CNY";
  QCoro::waitFor(state.catalog().addBook(options));
  const std::string bookId = state.currentBookId;
  fillBook(state, bookId);
  return bookId;
}

// A loaded state whose open book "book-bench" holds the entries.
inline std::unique_ptr<AppState> loadBenchBook(const QTemporaryDir& dir) {
  std::unique_ptr<AppState> state = loadBenchState(dir);
  fillBook(*state, "book-bench");
  return state;
}

}  // namespace voma::bench
