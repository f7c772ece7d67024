/*
 * Fills a state with one book whose accounts, amounts and notes follow from a loop index, so that
 * only the entry times depend on when it runs. The loader opens a state over files in the given
 * folder and secrets in memory, waits for the fill, adds two more accounts and the home cards, and
 * waits for the pending writes before it hands the state over. The fill picks accounts by
 * position, so the order of its account list is part of its logic.
 */
#include "tools/sample_book.h"

#include <chrono>

#include "domain/crypto/memory_secret_store.h"
#include "domain/names/category_presets.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "state/catalog/book_catalog.h"
#include "state/setup/book_setup.h"
#include "state/figures/book_figures.h"
#include "domain/records/account_draft.h"

namespace voma {
namespace {

AccountDraft draft(const std::string& name, const std::string& currency, std::int64_t opening,
                   AccountType type = AccountType::cash) {
  AccountDraft account;
  account.type = type;
  account.name = name;
  account.icon = type == AccountType::credit ? "credit-card" : "wallet";
  account.currency = currency;
  account.openingCents = opening;
  return account;
}

const char* const kNotes[] = {"", "coffee beans", "Lunch with the team", "", "Weekly groceries\nmilk, bread, apples",
                              "", "Taxi to the airport", "", "Cinema\ttwo tickets\nSnacks\tpopcorn"};

}  // namespace

// `language` comes by value, so the coroutine keeps its own copy across a suspension; `state` is a
// reference and must outlive the task.
QCoro::Task<> fillSampleBook(AppState& state, std::string language, int entries) {
  NewBookOptions options;
  options.name = language == "zh" ? "家庭账本" : language == "ru" ? "Семейный бюджет" : "Family budget";
  options.baseCurrency = "CNY";
  options.categories = attachLevel1(catalogCategories("", language));
  options.accounts = {draft("Wallet", "CNY", 120000), draft("Bank card", "CNY", 2500000, AccountType::debit),
                      draft("Travel", "USD", 50000), draft("Credit card", "CNY", 0, AccountType::credit)};
  co_await state.catalog().addBook(options);
  const std::string bookId = state.currentBookId;
  const std::vector<Account> accounts = state.accountsOf(bookId);
  std::vector<Category> expenses;
  std::vector<Category> incomes;
  for (const Category& category : state.categoriesOf(bookId)) {
    if (category.isParent) continue;
    (category.type == TxType::income ? incomes : expenses).push_back(category);
  }
  // The loop indexes accounts up to 3 and divides by both list sizes, so a shorter or empty list
  // ends here with no entries.
  if (accounts.size() < 4 || expenses.empty() || incomes.empty()) co_return;
  const TimePoint now = Clock::now();
  for (int i = 0; i < entries; ++i) {
    // Entry 5 lies 36 hours and 65 % 60 = 5 minutes back; the added hour puts entry 0 before now
    // too.
    const TimePoint at = now - std::chrono::hours(7 * i + 1) - std::chrono::minutes(13 * i % 60);
    TxExtras extras;
    extras.note = kNotes[i % std::size(kNotes)];
    // The first matching test wins. Entry 5 is a transfer of 50500, entry 3 an income, entry 7 an
    // expense of 1320 from the USD account.
    if (i % 23 == 5) {
      extras.toAccountId = accounts[3].id;
      state.ledger().addTx(accounts[1].id, 50000 + i * 100, std::nullopt, at, TxType::transfer, extras);
    } else if (i % 17 == 3) {
      state.ledger().addTx(accounts[1].id, 1200000, incomes[i % incomes.size()].id, at, TxType::income, extras);
    } else if (i % 11 == 7) {
      state.ledger().addTx(accounts[2].id, 1250 + i * 10, expenses[i % expenses.size()].id, at, TxType::expense, extras);
    } else {
      // Entry 0 goes to the credit card, 1 to the bank card and 2 to the wallet.
      const Account& from = accounts[i % 3 == 0 ? 3 : i % 2];
      state.ledger().addTx(from.id, 1500 + (i * 733) % 25000, expenses[i % expenses.size()].id, at, TxType::expense, extras);
    }
  }
}

std::unique_ptr<AppState> loadSampleState(const QString& folder, const QString& language) {
  AppStateEnv env;
  env.preferencesFile = folder + QStringLiteral("/prefs.ini");
  BookStorePaths paths;
  paths.appSupportDir = (folder + QStringLiteral("/support")).toStdString();
  paths.documentsDir = (folder + QStringLiteral("/docs")).toStdString();
  env.vaultPaths = paths;
  env.secrets = std::make_shared<MemorySecretStore>();
  std::unique_ptr<AppState> state = QCoro::waitFor(AppState::load(env));
  QCoro::waitFor(fillSampleBook(*state, language.toStdString(), 300));
  // Both accounts have the receivable type; the negative opening amount of the second makes it the
  // payable one.
  state->setup().addAccount("CNY", std::nullopt, std::nullopt, "Alex", 268000, AccountType::receivable);
  state->setup().addAccount("CNY", std::nullopt, std::nullopt, "Sam", -45000, AccountType::receivable);
  for (DashCardType type : {DashCardType::netWorth, DashCardType::receivable, DashCardType::payable})
    QCoro::waitFor(state->figures().addDashCard(type));
  QCoro::waitFor(state->flushPendingWrites().settled());
  state->catalog().takeBookFeedback();  // the pictures show the book, not the notice of its creation
  return state;
}

}  // namespace voma
