/*
 * Answers the board's and reports' figures from one shared FigureWalk and edits the list of board
 * cards. A figure method picks a time range, gets the walk from currentWalk() and leaves the sums
 * to it or to free domain functions. The walk is reused while the notification count, the current
 * book, the entry list and the number of accounts agree with what it was made from. Noted entry
 * changes wait in pending_ until the next reading applies them. Card changes replace dashCards,
 * are written to the preferences and are then announced to the listeners.
 */
#include "state/figures/book_figures.h"

#include <QDebug>
#include <algorithm>

#include "domain/common/clock.h"
#include "state/members/book_members.h"
#include "state/preferences.h"
#include "state/setup/book_setup.h"
#include "state/state_core.h"

namespace voma {

using namespace std::chrono;

namespace {

// Takes the month from local time, so an instant near midnight on a month's edge belongs to the
// month the local calendar shows.
year_month selectedMonth(TimePoint month) {
  const LocalTime local = Clock::toLocal(month);
  return year{local.year} / std::chrono::month{static_cast<unsigned>(local.month)};
}

}  // namespace

BookFigures::BookFigures(StateCore& core, const BookMembers& members, const BookSetup& setup)
    : core_(core), members_(members), setup_(setup) {}

BookFigures::~BookFigures() = default;

// ---- the walk every figure shares ------------------------------------------

FigureWalk& BookFigures::currentWalk() {
  const BookRows& rows = core_.rows();
  const FigureWalk::Sees sees = [this](const Tx& tx) { return members_.seesTx(tx); };
  // Each notification since the walk must be matched by one noted change. With walkNotified_ at 7
  // and two changes pending, notified_ has to be 9; a notification for any other reason makes it
  // 10, and the walk is made anew.
  const bool current = walk_ && walk_->bookId() == rows.currentBookId &&
                       walkNotified_ + pending_.size() == notified_ && walkData_ == rows.transactions.data() &&
                       walkSize_ == rows.transactions.size() && walkAccountCount_ == rows.accounts.size();
  if (current) {
    // Changes are applied in the order they were noted, as each index refers to the list as it
    // stood after that change. all_of stops at the first refusal, which may leave the walk half
    // updated, so it is then replaced below and not read.
    const bool applied = std::all_of(pending_.begin(), pending_.end(),
                                     [&](const TxChange& change) { return walk_->apply(change, sees); });
    pending_.clear();
    walkNotified_ = notified_;
    if (applied) return *walk_;
  }
  walk_ = std::make_unique<FigureWalk>(rows.transactions, rows.currentBookId,
                                       members_.visibleAccountsOf(rows.currentBookId), sees);
  walkNotified_ = notified_;
  walkData_ = rows.transactions.data();
  walkSize_ = rows.transactions.size();
  walkAccountCount_ = rows.accounts.size();
  pending_.clear();
  return *walk_;
}

// Called once the list has changed but before the notification, so pending_ runs one ahead of the
// count until noteNotified() catches up.
void BookFigures::noteTxChange(TxChange change, const Tx* dataBefore, std::size_t sizeBefore) {
  // A few changes between two readings are applied one after the other; more
  // than that are walked again at once.
  constexpr std::size_t kMostPending = 16;
  // The list before this change must be the one the walk or the last note knew; otherwise some
  // change went unnoted and the walk is dropped. A 17th change without a reading in between drops
  // it too.
  const bool follows = walk_ && walkNotified_ + pending_.size() == notified_ && walkData_ == dataBefore &&
                       walkSize_ == sizeBefore && pending_.size() < kMostPending;
  if (!follows) {
    walk_.reset();
    pending_.clear();
    return;
  }
  pending_.push_back(std::move(change));
  // Moves on to the list as it is after this change, because the next note's before-values are
  // compared with these.
  walkData_ = core_.rows().transactions.data();
  walkSize_ = core_.rows().transactions.size();
}

const std::string& BookFigures::bookId() const { return core_.rows().currentBookId; }

std::string BookFigures::baseCurrency() const { return core_.baseCurrencyOf(bookId()); }

// ---- periods and flows -----------------------------------------------------

TimeRange BookFigures::rangeOf(DashPeriod period) const {
  // Today and this week follow the clock, while month and year follow the month chosen on the
  // board.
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

FlowTotals BookFigures::flowOf(DashPeriod period) { return currentWalk().flow(rangeOf(period)); }

std::vector<Tx> BookFigures::monthTx() {
  std::vector<Tx> result;
  // Copies the entries out, since the walk hands out pointers into the entry list that a later
  // change can spoil.
  for (const Tx* tx : entriesIn(currentWalk().visible(), rangeOf(DashPeriod::month))) result.push_back(*tx);
  return result;
}

std::vector<DayFlow> BookFigures::monthDailyFlow() { return currentWalk().daily(selectedMonth(month)); }

// ---- rankings --------------------------------------------------------------

std::vector<CategorySlice> BookFigures::categoryRank(std::optional<int> monthNumber, TxType type, int yearNumber) {
  // A month outside 1 to 12 gives an empty ranking; no month at all means the whole year.
  if (monthNumber && (*monthNumber < 1 || *monthNumber > 12)) return {};
  const year y{yearNumber};
  const TimeRange range =
      monthNumber ? monthRange(y / std::chrono::month{static_cast<unsigned>(*monthNumber)}) : yearRange(y);
  const auto find = [this](const std::string& id) { return core_.rows().categoryFor(id); };
  return currentWalk().categoryRank(type, range, find);
}

std::vector<CategorySlice> BookFigures::monthCategoryRank(TxType type) {
  const year_month selected = selectedMonth(month);
  std::vector<CategorySlice> slices =
      categoryRank(static_cast<int>(static_cast<unsigned>(selected.month())), type, static_cast<int>(selected.year()));
  // Entries without a category are gathered under an empty id, and this ranking leaves that slice
  // out.
  std::erase_if(slices, [](const CategorySlice& slice) { return slice.id.empty(); });
  return slices;
}

std::vector<CategorySlice> BookFigures::counterpartRank(CounterpartKind kind) {
  const FigureWalk& walk = currentWalk();
  const auto title = [this](const Account& account) { return setup_.accountTitle(account, true); };
  // The voma:: is needed: inside the class the plain name finds the member function, which hides
  // the free one.
  return voma::counterpartRank(kind, walk.accounts(), walk.balances(), baseCurrency(),
                               core_.rows().fxOf(bookId()), title);
}

std::optional<std::int64_t> BookFigures::corpPaymentCents(std::optional<int> monthNumber, int yearNumber) {
  if (monthNumber && (*monthNumber < 1 || *monthNumber > 12)) return std::nullopt;
  const year y{yearNumber};
  const TimeRange range =
      monthNumber ? monthRange(y / std::chrono::month{static_cast<unsigned>(*monthNumber)}) : yearRange(y);
  std::vector<BookDoc> docs;
  // Documents of other books lie in the same list, so they are filtered out before the sum. The
  // entries come from the walk and are limited to what the member may see.
  std::copy_if(core_.rows().docs.begin(), core_.rows().docs.end(), std::back_inserter(docs),
               [this](const BookDoc& doc) { return doc.bookId == bookId(); });
  return voma::corpPaymentCents(docs, currentWalk().visible(), setup_.corpPaymentOn(bookId()), range);
}

// ---- net worth -------------------------------------------------------------

bool BookFigures::netWorthApproximate() {
  const std::string base = baseCurrency();
  const FigureWalk& walk = currentWalk();
  // One account in another currency is enough, as its balance enters the net worth through an
  // exchange rate. Only the accounts the walk covers are looked at.
  return std::any_of(walk.accounts().begin(), walk.accounts().end(),
                     [&](const Account& account) { return account.currency != base; });
}

// The reference points into the kept walk and dangles once a later reading or a noted change
// replaces or drops that walk.
const std::map<std::string, std::int64_t>& BookFigures::currentBalances() { return currentWalk().balances(); }

std::int64_t BookFigures::visibleNetWorthBase() {
  const FigureWalk& walk = currentWalk();
  return netWorthBase(walk.accounts(), walk.balances(), baseCurrency(), core_.rows().fxOf(bookId()));
}

// ---- board cards -----------------------------------------------------------

bool BookFigures::hasCardType(DashCardType type) const {
  return std::any_of(dashCards.begin(), dashCards.end(), [&](const DashCard& card) { return card.type == type; });
}

bool BookFigures::hasSpanDash() const { return std::any_of(dashCards.begin(), dashCards.end(), isSpanDash); }

bool BookFigures::hasTodayDash() const { return std::any_of(dashCards.begin(), dashCards.end(), isTodayDash); }

QCoro::Task<> BookFigures::addDashCard(DashCardType type, std::optional<std::vector<DashPeriod>> periods) {
  const bool todayOnly = periods && *periods == std::vector<DashPeriod>{DashPeriod::today};
  if (type == DashCardType::periodFlow) {
    // A periodFlow card for today alone is checked against other today cards, and one with any
    // other periods against span cards. Every other type may be on the board once.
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
  cards.push_back(DashCard{core_.nextId("d"), type, std::move(chosen)});
  dashCards = std::move(cards);
  persistDash();
  core_.notifyListeners();
}

QCoro::Task<> BookFigures::removeDashCard(std::string id) {
  std::vector<DashCard> cards = dashCards;
  // An id that is not on the board removes nothing, yet the cards are still written and the
  // listeners notified.
  std::erase_if(cards, [&](const DashCard& card) { return card.id == id; });
  dashCards = std::move(cards);
  core_.markIdsStale();
  persistDash();
  core_.notifyListeners();
  co_return;
}

QCoro::Task<> BookFigures::setDashPeriods(std::string id, std::vector<DashPeriod> periods) {
  // An empty choice is ignored, so the card keeps the periods it had.
  if (periods.empty()) co_return;
  std::vector<DashCard> cards = dashCards;
  for (DashCard& card : cards) {
    if (card.id == id) card = card.copyWith(sortedPeriods(periods));
  }
  dashCards = std::move(cards);
  core_.markIdsStale();
  persistDash();
  core_.notifyListeners();
}

QCoro::Task<> BookFigures::reorderDashCards(int oldIndex, int newIndex) {
  const int count = static_cast<int>(dashCards.size());
  // A reorderable list counts the new place before the card is taken out.
  const int target = oldIndex < newIndex ? newIndex - 1 : newIndex;
  if (oldIndex < 0 || oldIndex >= count || target < 0 || target >= count) co_return;
  std::vector<DashCard> cards = dashCards;
  DashCard moved = cards[static_cast<std::size_t>(oldIndex)];
  cards.erase(cards.begin() + oldIndex);
  cards.insert(cards.begin() + target, std::move(moved));
  dashCards = std::move(cards);
  core_.markIdsStale();
  persistDash();
  core_.notifyListeners();
}

// Writes the whole list at once. A failure is logged and signalled but not thrown, so the callers
// still notify and the board keeps the new cards in memory.
void BookFigures::persistDash() {
  Json list = Json::array();
  for (const DashCard& card : dashCards) list.push_back(card.toJson());
  try {
    writePreference(core_.preferences(), QStringLiteral("dash_cards"), QString::fromStdString(list.dump()));
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma write: dashboard cards failed:" << e.what();
    emit writeFailed(QStringLiteral("dashboard cards"), QString::fromUtf8(e.what()));
  }
}

}  // namespace voma
