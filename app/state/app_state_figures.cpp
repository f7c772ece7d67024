// The figures of the home board, the category report and the net-worth card, and
// the list of board cards. Figures come from the walk over all entries (which ones
// the member may see, every account's balance, the figures asked for), kept until
// the next notification; one posted, edited or deleted entry is applied to it.
#include <algorithm>
#include <memory>

#include "domain/common/clock.h"
#include "state/activity/book_activity.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"

namespace voma {

using namespace std::chrono;

namespace {

// Computes the board's figures from one cached FigureWalk and edits the list of board cards. Each
// figure asks figureWalk_() for the walk, which is reused, brought up to date with the noted entry
// changes, or built anew. The cache is tied to the notification count, so noteTxChange has to run
// after the entries changed and before that change is notified. Ranges come from rangeOf or from
// an explicit month and year, and amounts in other currencies go through the book's rates. The
// card methods replace dashCards as a whole, then save and notify.
year_month selectedMonth(TimePoint month) {
  const LocalTime local = Clock::toLocal(month);
  return year{local.year} / std::chrono::month{static_cast<unsigned>(local.month)};
}

}  // namespace

// ---- the walks every figure shares ----------------------------------------

FigureWalk& AppState::figureWalk_() {
  FigureCache& cache = figureCache_;
  const FigureWalk::Sees sees = [this](const Tx& tx) { return members_->seesTx(tx); };
  // Each noted change stands for exactly one notification. A walk taken at count 40 with two
  // changes pending is current at 42; at 43 something else was notified as well, and the walk is
  // built again. The data pointer, the entry count and the account count catch lists that were
  // replaced or resized.
  const bool current = cache.walk && cache.walk->bookId() == currentBookId &&
                       cache.notifyGen + cache.pending.size() == notifyGen_ && cache.data == transactions.data() &&
                       cache.size == transactions.size() && cache.accountCount == accounts.size();
  if (current) {
    // apply() returns false for a change it cannot work in, and all_of stops there. The
    // half-updated walk is then replaced by the full one below.
    const bool applied = std::all_of(cache.pending.begin(), cache.pending.end(),
                                     [&](const TxChange& change) { return cache.walk->apply(change, sees); });
    cache.pending.clear();
    cache.notifyGen = notifyGen_;
    if (applied) return *cache.walk;
  }
  cache.walk = std::make_unique<FigureWalk>(transactions, currentBookId, accountsOf(currentBookId), sees);
  cache.notifyGen = notifyGen_;
  cache.data = transactions.data();
  cache.size = transactions.size();
  cache.accountCount = accounts.size();
  cache.pending.clear();
  return *cache.walk;
}

// dataBefore and sizeBefore describe the entry list before the change, while transactions already
// holds the new one. They show whether the cached walk was built on the list this change started
// from.
void AppState::noteTxChange(TxChange change, const Tx* dataBefore, std::size_t sizeBefore) {
  // Passed on before the change is moved into the pending list below.
  if (activity_) activity_->noteTxChange(change, sizeBefore);
  // A few changes between two readings are applied one after the other; more
  // than that are walked again at once.
  constexpr std::size_t kMostPending = 16;
  FigureCache& cache = figureCache_;
  // The new change is not counted yet, so this equality holds only while its notification is still
  // to come. With 16 changes waiting, the next one drops the walk.
  const bool follows = cache.walk && cache.notifyGen + cache.pending.size() == notifyGen_ &&
                       cache.data == dataBefore && cache.size == sizeBefore &&
                       cache.pending.size() < kMostPending;
  if (!follows) {
    cache.walk.reset();
    cache.pending.clear();
    return;
  }
  cache.pending.push_back(std::move(change));
  cache.data = transactions.data();
  cache.size = transactions.size();
}

std::string AppState::baseCurrencyOf_(const std::string& bookId) const {
  const Book* found = bookById(bookId);
  // An unknown book id falls back to the base currency of book().
  return found ? found->baseCurrency : book().baseCurrency;
}

// ---- periods and flows -----------------------------------------------------

TimeRange AppState::rangeOf(DashPeriod period) const {
  // Today and week follow the clock, month and year the month selected on the board. With March
  // 2023 selected, the year range is 2023 whatever the date is now.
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

FlowTotals AppState::flowOf(DashPeriod period) { return figureWalk_().flow(rangeOf(period)); }

std::vector<Tx> AppState::monthTx() {
  std::vector<Tx> result;
  // The walk hands out pointers to entries, so they are copied for a result that outlives the next
  // change.
  for (const Tx* tx : entriesIn(figureWalk_().visible(), rangeOf(DashPeriod::month))) result.push_back(*tx);
  return result;
}

std::vector<DayFlow> AppState::monthDailyFlow() { return figureWalk_().daily(selectedMonth(month)); }

// ---- rankings --------------------------------------------------------------

std::vector<CategorySlice> AppState::categoryRank(std::optional<int> monthNumber, TxType type, int yearNumber) {
  // Checked before the cast to an unsigned month: 0 or 13 gives an empty list, while no month at
  // all means the whole year.
  if (monthNumber && (*monthNumber < 1 || *monthNumber > 12)) return {};
  const year y{yearNumber};
  const TimeRange range =
      monthNumber ? monthRange(y / std::chrono::month{static_cast<unsigned>(*monthNumber)}) : yearRange(y);
  const auto find = [this](const std::string& id) { return rows_.categoryFor(id); };
  return figureWalk_().categoryRank(type, range, find);
}

std::vector<CategorySlice> AppState::monthCategoryRank(TxType type) {
  const year_month selected = selectedMonth(month);
  std::vector<CategorySlice> slices =
      categoryRank(static_cast<int>(static_cast<unsigned>(selected.month())), type, static_cast<int>(selected.year()));
  // Slices without a category id are taken out here; categoryRank itself keeps them.
  std::erase_if(slices, [](const CategorySlice& slice) { return slice.id.empty(); });
  return slices;
}

std::vector<CategorySlice> AppState::counterpartRank(CounterpartKind kind) {
  const FigureWalk& walk = figureWalk_();
  const auto title = [this](const Account& account) { return setup_->accountTitle(account, true); };
  // The voma:: prefix is needed because the member function of the same name hides the free one.
  return voma::counterpartRank(kind, walk.accounts(), walk.balances(), baseCurrencyOf_(currentBookId),
                               fxOf(currentBookId), title);
}

std::optional<std::int64_t> AppState::corpPaymentCents(std::optional<int> monthNumber, int yearNumber) {
  // No value means an impossible month, which callers can tell apart from a sum of zero.
  if (monthNumber && (*monthNumber < 1 || *monthNumber > 12)) return std::nullopt;
  const year y{yearNumber};
  const TimeRange range =
      monthNumber ? monthRange(y / std::chrono::month{static_cast<unsigned>(*monthNumber)}) : yearRange(y);
  std::vector<BookDoc> docs;
  std::copy_if(bookDocs_.begin(), bookDocs_.end(), std::back_inserter(docs),
               [this](const BookDoc& doc) { return doc.bookId == currentBookId; });
  return voma::corpPaymentCents(docs, figureWalk_().visible(), setup_->corpPaymentOn(currentBookId), range);
}

// ---- net worth -------------------------------------------------------------

bool AppState::netWorthApproximate() {
  const std::string base = baseCurrencyOf_(currentBookId);
  const FigureWalk& walk = figureWalk_();
  // One account in another currency is enough, since its balance enters the total through a rate.
  // With base EUR, a single USD account makes the total approximate.
  return std::any_of(walk.accounts().begin(), walk.accounts().end(),
                     [&](const Account& account) { return account.currency != base; });
}

// The reference points into the cached walk: copy the map if it is needed beyond the next entry
// change or notification.
const std::map<std::string, std::int64_t>& AppState::currentBalances() { return figureWalk_().balances(); }

std::int64_t AppState::visibleNetWorthBase() {
  const FigureWalk& walk = figureWalk_();
  return netWorthBase(walk.accounts(), walk.balances(), baseCurrencyOf_(currentBookId), fxOf(currentBookId));
}

// ---- board cards -----------------------------------------------------------

bool AppState::hasCardType(DashCardType type) const {
  return std::any_of(dashCards.begin(), dashCards.end(), [&](const DashCard& card) { return card.type == type; });
}

bool AppState::hasSpanDash() const { return std::any_of(dashCards.begin(), dashCards.end(), isSpanDash); }

bool AppState::hasTodayDash() const { return std::any_of(dashCards.begin(), dashCards.end(), isTodayDash); }

QCoro::Task<> AppState::addDashCard(DashCardType type, std::optional<std::vector<DashPeriod>> periods) {
  // Only the exact list {today} makes a today card; {today, week} counts as a span card.
  const bool todayOnly = periods && *periods == std::vector<DashPeriod>{DashPeriod::today};
  if (type == DashCardType::periodFlow) {
    // A board holds up to one today card and one span card of the periodFlow type, where other
    // types are limited to one card each.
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
  // An unknown id removes nothing, yet the list is still saved and notified.
  std::erase_if(cards, [&](const DashCard& card) { return card.id == id; });
  dashCards = std::move(cards);
  markIdsStale();
  persistDash();
  notifyListeners();
  co_return;
}

QCoro::Task<> AppState::setDashPeriods(std::string id, std::vector<DashPeriod> periods) {
  // An empty choice is ignored, so the card keeps the periods it had.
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
  // With four cards, moving index 0 to 3 gives target 2, and moving it to 4 gives target 3, the
  // last place. The test uses the corrected target, so a newIndex equal to the count passes when a
  // card moves down.
  if (oldIndex < 0 || oldIndex >= count || target < 0 || target >= count) co_return;
  std::vector<DashCard> cards = dashCards;
  // Copied out first, because the erase shifts the cards behind it into its slot.
  DashCard moved = cards[static_cast<std::size_t>(oldIndex)];
  cards.erase(cards.begin() + oldIndex);
  cards.insert(cards.begin() + target, std::move(moved));
  dashCards = std::move(cards);
  markIdsStale();
  persistDash();
  notifyListeners();
}

}  // namespace voma
