#pragma once
// The book the benchmarks measure: a state over private stores in a temporary
// folder, with one local book of 50,000 entries spread over two years up to now.
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <random>
#include <string>

#include "bench_state.h"
#include "domain/vault/book_payloads.h"
#include "domain/vault/book_store.h"
#include "state/app_state.h"
#include "state/catalog/book_catalog.h"
#include "state/catalog/book_opening.h"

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
inline std::unique_ptr<AppState> loadBenchBook(const QTemporaryDir& dir,
                                               std::shared_ptr<MemorySecretStore> secrets = nullptr) {
  std::unique_ptr<AppState> state = loadBenchState(dir, true, nullptr, "local", std::move(secrets));
  fillBook(*state, "book-bench");
  endBenchOpening(*state);
  // A book the program opened has its entries' ids taken in by the opening, off the
  // UI thread; one filled in memory reads them all at its first new id, here rather
  // than in the first change a benchmark measures.
  (void)state->nextId("tx");
  return state;
}

// The book's configuration and entries as the state holds them, written to the
// vault under a key of the book's own: a state loaded afterwards over the same
// folder and secrets opens the book from its rows, as a program started again does.
inline void storeBenchBook(AppState& state, const std::string& bookId) {
  const Bytes key(32, 0x42);
  QCoro::waitFor(state.store()->saveDeviceWrap(bookId, key));
  BookConfigPayload config;
  config.book.id = bookId;
  config.book.name = "Bench";
  for (const Account& account : state.accounts) {
    if (account.bookId == bookId) config.accounts.push_back(account);
  }
  config.categories.emplace();
  for (const Category& category : state.categories) {
    if (category.bookId == bookId) config.categories->push_back(category);
  }
  state.store()->writeConfigPayload(key, bookId, config.toJson(), 1);
  // Its older cover row marked gone already, as after any opening but the first.
  state.store()->putPayload(key, bookId, "meta", "cover", Json::object(), 0, true);
  std::int64_t rev = 1;
  std::vector<PayloadItem> items;
  const auto write = [&] {
    rev = state.store()->putPayloadBatch(key, bookId, items, rev);
    items.clear();
  };
  for (const Tx& tx : state.transactions) {
    if (tx.bookId != bookId) continue;
    items.push_back({tx.id, tx.toJson()});
    if (items.size() == 5000) write();
  }
  if (!items.empty()) write();
}

// Loads a state over the folder and opens its current book as the shell does after
// its first frame, returning once the book's contents are in memory.
// Finishes opening the current book as the shell does after its first frame, and waits
// until its contents are in.
inline void finishOpeningBenchBook(AppState& state, const std::string& bookId) {
  QEventLoop loop;
  const auto opened = [&] { return state.bookContentsReady(bookId) && !state.opening().openingBookId(); };
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (opened()) loop.quit();
  });
  ticker.start(5);
  state.opening().finishOpeningBook();
  if (!opened()) loop.exec();
}

inline std::unique_ptr<AppState> openStoredBenchBook(const QTemporaryDir& dir,
                                                     std::shared_ptr<MemorySecretStore> secrets) {
  std::unique_ptr<AppState> state = loadBenchState(dir, true, nullptr, "local", std::move(secrets));
  finishOpeningBenchBook(*state, state->currentBookId);
  return state;
}

}  // namespace voma::bench
