// The figures of the home board, the category report and the net-worth card, and
// the list of board cards. Figures are computed from memory on every call; the
// walk over all entries (which ones the member may see, every account's balance)
// is kept until the next notification or the next change of the entry list.
#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>

#include "domain/common/clock.h"
#include "state/app_state.h"

namespace voma {

using namespace std::chrono;

namespace {

year_month selectedMonth(TimePoint month) {
  const LocalTime local = Clock::toLocal(month);
  return year{local.year} / std::chrono::month{static_cast<unsigned>(local.month)};
}

}  // namespace

// ---- the walks every figure shares ----------------------------------------

const AppState::FigureWalk& AppState::figureWalk_() {
  if (figureCache_ && figureCache_->notifyGen == notifyGen_ && figureCache_->bookId == currentBookId &&
      figureCache_->data == transactions.data() && figureCache_->size == transactions.size() &&
      figureCache_->accountCount == accounts.size()) {
    return *figureCache_;
  }
  FigureWalk walk;
  walk.notifyGen = notifyGen_;
  walk.bookId = currentBookId;
  walk.data = transactions.data();
  walk.size = transactions.size();
  walk.accountCount = accounts.size();
  // Whether the member sees an entry turns on the entry's member and accounts
  // alone, and a book has few of those: each combination is asked once.
  using Asked = std::tuple<std::string_view, std::string_view, bool, std::string_view>;
  std::map<Asked, bool> seen;
  for (const Tx& tx : transactions) {
    if (tx.bookId != currentBookId) continue;
    const std::string_view to = tx.toAccountId ? std::string_view(*tx.toAccountId) : std::string_view();
    const Asked asked{tx.memberId, tx.accountId, tx.toAccountId.has_value(), to};
    auto [answer, fresh] = seen.try_emplace(asked, false);
    if (fresh) answer->second = seesTx(tx);
    if (answer->second) walk.visible.push_back(&tx);
  }
  walk.accounts = accountsOf(currentBookId);
  walk.balances = accountBalances(walk.accounts, transactions, currentBookId);
  figureCache_ = std::move(walk);
  return *figureCache_;
}

std::string AppState::baseCurrencyOf_(const std::string& bookId) const {
  const Book* found = bookById(bookId);
  return found ? found->baseCurrency : book().baseCurrency;
}

// ---- periods and flows -----------------------------------------------------

TimeRange AppState::rangeOf(DashPeriod period) const {
  switch (period) {
    case DashPeriod::today:
      return dayRange(localDateOf(Clock::now()));
    case DashPeriod::week:
      return weekRange(localDateOf(Clock::now()));
    case DashPeriod::month:
      return monthRange(selectedMonth(month));
    case DashPeriod::year:
      return yearRange(selectedMonth(month).year());
  }
  return {};
}

TxRefs AppState::bookFlow_(TimePoint start, TimePoint end) {
  TxRefs result;
  const TimeRange range{start, end};
  for (const Tx* tx : figureWalk_().visible) {
    if (tx->type != TxType::transfer && range.contains(tx->happenedAt)) result.push_back(tx);
  }
  return result;
}

FlowTotals AppState::flowOf(DashPeriod period) {
  const TimeRange range = rangeOf(period);
  return flowTotals(bookFlow_(range.start, range.end), range);
}

std::vector<Tx> AppState::monthTx() {
  std::vector<Tx> result;
  for (const Tx* tx : entriesIn(figureWalk_().visible, rangeOf(DashPeriod::month))) result.push_back(*tx);
  return result;
}

std::vector<DayFlow> AppState::monthDailyFlow() { return dailyFlow(figureWalk_().visible, selectedMonth(month)); }

// ---- rankings --------------------------------------------------------------

std::vector<CategorySlice> AppState::categoryRank(std::optional<int> monthNumber, TxType type, int yearNumber) {
  if (monthNumber && (*monthNumber < 1 || *monthNumber > 12)) return {};
  const year y{yearNumber};
  const TimeRange range =
      monthNumber ? monthRange(y / std::chrono::month{static_cast<unsigned>(*monthNumber)}) : yearRange(y);
  const auto find = [this](const std::string& id) { return categoryFor_(id); };
  return voma::categoryRank(figureWalk_().visible, type, range, find);
}

std::vector<CategorySlice> AppState::monthCategoryRank(TxType type) {
  const year_month selected = selectedMonth(month);
  std::vector<CategorySlice> slices =
      categoryRank(static_cast<int>(static_cast<unsigned>(selected.month())), type, static_cast<int>(selected.year()));
  std::erase_if(slices, [](const CategorySlice& slice) { return slice.id.empty(); });
  return slices;
}

const Category* AppState::categoryFor_(const std::string& id) const {
  const Category* elsewhere = nullptr;
  for (const Category& each : categories) {
    if (each.id != id) continue;
    if (each.bookId == currentBookId) return &each;
    if (!elsewhere) elsewhere = &each;
  }
  return elsewhere;
}

std::vector<CategorySlice> AppState::counterpartRank(CounterpartKind kind) {
  const FigureWalk& walk = figureWalk_();
  const auto title = [this](const Account& account) { return accountTitle(account, true); };
  return voma::counterpartRank(kind, walk.accounts, walk.balances, baseCurrencyOf_(currentBookId),
                               fxOf(currentBookId), title);
}

std::optional<std::int64_t> AppState::corpPaymentCents(std::optional<int> monthNumber, int yearNumber) {
  if (monthNumber && (*monthNumber < 1 || *monthNumber > 12)) return std::nullopt;
  const year y{yearNumber};
  const TimeRange range =
      monthNumber ? monthRange(y / std::chrono::month{static_cast<unsigned>(*monthNumber)}) : yearRange(y);
  std::vector<BookDoc> docs;
  std::copy_if(bookDocs_.begin(), bookDocs_.end(), std::back_inserter(docs),
               [this](const BookDoc& doc) { return doc.bookId == currentBookId; });
  return voma::corpPaymentCents(docs, figureWalk_().visible, corpPaymentOn(currentBookId), range);
}

// ---- net worth -------------------------------------------------------------

bool AppState::netWorthApproximate() {
  const std::string base = baseCurrencyOf_(currentBookId);
  const FigureWalk& walk = figureWalk_();
  return std::any_of(walk.accounts.begin(), walk.accounts.end(),
                     [&](const Account& account) { return account.currency != base; });
}

std::int64_t AppState::visibleNetWorthBase() {
  const FigureWalk& walk = figureWalk_();
  return netWorthBase(walk.accounts, walk.balances, baseCurrencyOf_(currentBookId), fxOf(currentBookId));
}

// ---- board cards -----------------------------------------------------------

bool AppState::hasCardType(DashCardType type) const {
  return std::any_of(dashCards.begin(), dashCards.end(), [&](const DashCard& card) { return card.type == type; });
}

bool AppState::hasSpanDash() const { return std::any_of(dashCards.begin(), dashCards.end(), isSpanDash); }

bool AppState::hasTodayDash() const { return std::any_of(dashCards.begin(), dashCards.end(), isTodayDash); }

QCoro::Task<> AppState::addDashCard(DashCardType type, std::optional<std::vector<DashPeriod>> periods) {
  const bool todayOnly = periods && *periods == std::vector<DashPeriod>{DashPeriod::today};
  if (type == DashCardType::periodFlow) {
    if (todayOnly ? hasTodayDash() : hasSpanDash()) co_return;
  } else if (hasCardType(type)) {
    co_return;
  }
  std::vector<DashPeriod> chosen;
  if (periods) {
    chosen = *periods;
  } else if (type == DashCardType::periodFlow) {
    chosen = {DashPeriod::week, DashPeriod::month, DashPeriod::year};
  } else {
    chosen = {DashPeriod::month};
  }
  std::vector<DashCard> cards = dashCards;
  cards.push_back(DashCard{nextId("d"), type, std::move(chosen)});
  dashCards = std::move(cards);
  persistDash();
  notifyListeners();
}

QCoro::Task<> AppState::removeDashCard(std::string id) {
  std::vector<DashCard> cards = dashCards;
  std::erase_if(cards, [&](const DashCard& card) { return card.id == id; });
  dashCards = std::move(cards);
  markIdsStale();
  persistDash();
  notifyListeners();
  co_return;
}

QCoro::Task<> AppState::setDashPeriods(std::string id, std::vector<DashPeriod> periods) {
  if (periods.empty()) co_return;
  std::vector<DashCard> cards = dashCards;
  for (DashCard& card : cards) {
    if (card.id == id) card = card.copyWith(sortedPeriods(periods));
  }
  dashCards = std::move(cards);
  markIdsStale();
  persistDash();
  notifyListeners();
}

QCoro::Task<> AppState::reorderDashCards(int oldIndex, int newIndex) {
  const int count = static_cast<int>(dashCards.size());
  // A reorderable list counts the new place before the card is taken out.
  const int target = oldIndex < newIndex ? newIndex - 1 : newIndex;
  if (oldIndex < 0 || oldIndex >= count || target < 0 || target >= count) co_return;
  std::vector<DashCard> cards = dashCards;
  DashCard moved = cards[static_cast<std::size_t>(oldIndex)];
  cards.erase(cards.begin() + oldIndex);
  cards.insert(cards.begin() + target, std::move(moved));
  dashCards = std::move(cards);
  markIdsStale();
  persistDash();
  notifyListeners();
}

}  // namespace voma
