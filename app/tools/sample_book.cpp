#include "tools/sample_book.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <chrono>

#include "domain/common/clock.h"
#include "domain/crypto/memory_secret_store.h"
#include "domain/figures/calendar_range.h"
#include "domain/names/category_presets.h"
#include "state/app_state.h"

namespace voma {
namespace {

template <class Awaitable>
void finish(Awaitable&& awaitable) {
  QCoro::waitFor([&]() -> QCoro::Task<> { co_await std::forward<Awaitable>(awaitable); }());
}

std::vector<std::string> categoryIds(const AppState& state, TxType type) {
  std::vector<std::string> ids;
  for (const Category& category : state.categories) {
    if (category.type == type && category.bookId == state.currentBookId && category.parentId) ids.push_back(category.id);
  }
  return ids;
}

// Fills the month up to today: a few expenses a day across the categories, a
// salary and some smaller incomes.
void postMonth(AppState& state) {
  const std::string account = state.accounts.front().id;
  const auto expenses = categoryIds(state, TxType::expense);
  const auto incomes = categoryIds(state, TxType::income);
  const auto today = localDateOf(Clock::now());
  const unsigned days = static_cast<unsigned>(today.day());
  for (unsigned d = 1; d <= days; ++d) {
    const TimePoint noon = localMidnight(today.year() / today.month() / std::chrono::day{d}) + std::chrono::hours(12);
    for (unsigned k = 0; k < 3 && !expenses.empty(); ++k) {
      const std::size_t pick = (d * 7 + k * 3) % std::min<std::size_t>(expenses.size(), 9);
      const std::int64_t cents = 1200 + static_cast<std::int64_t>((d * 3571 + k * 997) % 18000) * (pick + 1) / 3;
      state.addTx(account, cents, expenses[pick], noon + std::chrono::minutes(k * 40), TxType::expense);
    }
    if (!incomes.empty() && (d == 1 || d % 6 == 0)) {
      const std::int64_t cents = d == 1 ? 1850000 : 42000 + d * 1300;
      state.addTx(account, cents, incomes[d == 1 ? 0 : (d / 6) % incomes.size()], noon, TxType::income);
    }
  }
}

}  // namespace

std::unique_ptr<AppState> loadSampleState(const QString& folder, const QString& language) {
  AppStateEnv env;
  env.preferencesFile = folder + QStringLiteral("/prefs.ini");
  BookStorePaths paths;
  paths.appSupportDir = (folder + QStringLiteral("/support")).toStdString();
  paths.documentsDir = (folder + QStringLiteral("/docs")).toStdString();
  env.vaultPaths = paths;
  env.secrets = std::make_shared<MemorySecretStore>();
  std::unique_ptr<AppState> state;
  finish([&]() -> QCoro::Task<> { state = co_await AppState::load(env); }());
  NewBookOptions options;
  options.name = language == QLatin1String("zh") ? "家庭账本" : language == QLatin1String("ru") ? "Семейный бюджет"
                                                                                             : "Family budget";
  options.baseCurrency = "CNY";
  options.categories = attachLevel1(catalogCategories("", language.toStdString()));
  finish(state->addBook(options));
  state->addAccount("CNY", std::nullopt, std::nullopt, "Alex", 268000, AccountType::receivable);
  state->addAccount("CNY", std::nullopt, std::nullopt, "Sam", -45000, AccountType::receivable);
  state->addAccount("USD", std::nullopt, std::nullopt, "Card", 150000, AccountType::credit);
  postMonth(*state);
  for (DashCardType type : {DashCardType::netWorth, DashCardType::receivable, DashCardType::payable})
    finish(state->addDashCard(type));
  finish(state->flushPendingWrites().settled());
  state->takeBookFeedback();  // the pictures show the book, not the notice of its creation
  return state;
}

}  // namespace voma
