/*
 * Turns the open book's state into the list of maps that the home cards are drawn from, and sends
 * card changes back to the state. rebuild runs at construction, on a locale change and from the
 * follower's callback; it replaces the cards and counts together, then emits changed. The edits do
 * not touch cards_: they start a coroutine on the state, and the new list shows up at the next
 * rebuild. Without a known current book, rebuild leaves no cards and zero counts.
 */
#include "features/home/home_board.h"

#include <QDebug>
#include <algorithm>
#include <functional>

#include "domain/common/clock.h"
#include "features/home/card_texts.h"
#include "features/home/chart_rules.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/docs/doc_inbox.h"
#include "state/pending.h"
#include "state/figures/book_figures.h"

namespace voma {
namespace {

QString nameOf(DashCardType type) { return QString::fromLatin1(kDashCardTypeNames[static_cast<std::size_t>(type)]); }
QString nameOf(DashPeriod period) { return QString::fromLatin1(kDashPeriodNames[static_cast<std::size_t>(period)]); }

// An unknown name gives nullopt. The position in the name table doubles as the enum value, so both
// must keep the same order.
std::optional<DashPeriod> periodNamed(const QString& name) {
  for (std::size_t i = 0; i < kDashPeriodNames.size(); ++i) {
    if (name == QLatin1String(kDashPeriodNames[i].data(), static_cast<qsizetype>(kDashPeriodNames[i].size())))
      return static_cast<DashPeriod>(i);
  }
  return std::nullopt;
}

// Unknown and repeated names are dropped, then sortedPeriods settles the order, so a caller may
// pass the names as they were ticked.
std::vector<DashPeriod> periodsNamed(const QStringList& names) {
  std::vector<DashPeriod> periods;
  for (const QString& name : names) {
    if (auto period = periodNamed(name); period && std::find(periods.begin(), periods.end(), *period) == periods.end())
      periods.push_back(*period);
  }
  return sortedPeriods(periods);
}

// Money and colour cross to QML as doubles, the number type of JavaScript; whole numbers stay
// exact up to 2^53.
QVariantMap sliceMap(const CategorySlice& slice, std::int64_t top, std::int64_t total) {
  return {{"id", QString::fromStdString(slice.id)},
          {"name", QString::fromStdString(slice.name)},
          {"icon", QString::fromStdString(slice.icon)},
          {"color", static_cast<double>(slice.color)},
          {"cents", static_cast<double>(slice.cents)},
          {"count", slice.count},
          {"share", rankShareText(slice.cents, total)},
          {"bar", rankBarFraction(slice.cents, top)}};
}

// The rows of a rank card and the sums of its header, over every slice.
void putRank(QVariantMap& card, const std::vector<CategorySlice>& slices) {
  std::int64_t total = 0;
  int count = 0;
  for (const auto& slice : slices) {
    total += slice.cents;
    count += slice.count;
  }
  // The first slice sets the full bar, so the list must arrive largest first. Slices of 300 and
  // 100 give shares of 75.00% and 25.00% and bars of 1 and a third.
  const std::int64_t top = slices.empty() ? 0 : slices.front().cents;
  QVariantList rows;
  for (const auto& slice : slices) rows.append(sliceMap(slice, top, total));
  card["slices"] = rows;
  card["headerCents"] = static_cast<double>(total);
  card["headerCount"] = count;
}

// Each map has the keys that flowsOf in the chart reads back; rename one only in both places.
QVariantList dayList(const std::vector<DayFlow>& days) {
  QVariantList list;
  for (const DayFlow& day : days) {
    list.append(QVariantMap{{"year", static_cast<int>(day.day.year())},
                            {"month", static_cast<int>(static_cast<unsigned>(day.day.month()))},
                            {"day", static_cast<int>(static_cast<unsigned>(day.day.day()))},
                            {"income", static_cast<double>(day.income)},
                            {"expense", static_cast<double>(day.expense)}});
  }
  return list;
}

bool hasBook(const AppState* state) { return state && state->bookById(state->currentBookId) != nullptr; }

struct Choice {
  const char* name;
  DashCardType type;
};
// today and span share one card type, so a choice is told apart by its name, not by its type.
constexpr Choice kChoices[] = {
    {"today", DashCardType::periodFlow},        {"span", DashCardType::periodFlow},
    {"chart", DashCardType::monthDailyChart},   {"expense", DashCardType::monthExpenseRank},
    {"income", DashCardType::monthIncomeRank},  {"netWorth", DashCardType::netWorth},
    {"receivable", DashCardType::receivable},   {"payable", DashCardType::payable},
};

}  // namespace

HomeBoard::HomeBoard(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  rebuild();
}

HomeBoard::~HomeBoard() = default;

void HomeBoard::setLocaleName(const QString& name) {
  if (name == localeName_ || !isSupportedLocale(name)) return;
  localeName_ = name;
  rebuild();
}

void HomeBoard::rebuild() {
  AppState* state = VomaScope::state();
  cards_ = hasBook(state) ? buildCards(*state) : QVariantList{};
  // Hints are counted in pending_ as well, so this line must come first and the two numbers are
  // not to be added up: 3 inbox items and 2 hints give a pending_ of 5.
  waitingHints_ = hasBook(state) ? static_cast<int>(state->docInbox().waitingHints().size()) : 0;
  pending_ = hasBook(state) ? state->docInbox().myInboxCount() + waitingHints_ : 0;
  emit changed();
}

QVariantList HomeBoard::buildCards(AppState& state) const {
  const AppLocalizations& texts = lookupAppLocalizations(localeName_);
  const bool seesBalance = state.members().canSeeBalance();
  QVariantList list;
  for (const DashCard& card : state.figures().dashCards) {
    QVariantMap map{{"id", QString::fromStdString(card.id)}, {"type", nameOf(card.type)}};
    const bool today = isTodayDash(card);
    map["today"] = today;
    map["span"] = isSpanDash(card);
    // Both flow cards have the type periodFlow, so the today card gets its title here; cardTitle
    // would call it income and expense.
    map["title"] = today ? texts.pick("Today", "Сегодня", "今日") : cardTitle(texts, card.type);
    QStringList periods;
    for (DashPeriod period : card.periods) periods.append(nameOf(period));
    map["periods"] = periods;
    switch (card.type) {
      case DashCardType::periodFlow: {
        QVariantList rows;
        for (DashPeriod period : card.periods) {
          const FlowTotals flow = state.figures().flowOf(period);
          // Today's totals go into keys of the card itself and not into rows, so a card with only
          // today has empty rows, and a missing hasToday means there is no today part.
          if (period == DashPeriod::today) {
            map["hasToday"] = true;
            map["todayIncome"] = static_cast<double>(flow.income);
            map["todayExpense"] = static_cast<double>(flow.expense);
            continue;
          }
          rows.append(QVariantMap{{"period", nameOf(period)},
                                  {"label", periodLabel(texts, period)},
                                  {"range", periodRangeText(localeName_, period, state.figures().rangeOf(period))},
                                  {"income", static_cast<double>(flow.income)},
                                  {"expense", static_cast<double>(flow.expense)}});
        }
        map["rows"] = rows;
        break;
      }
      case DashCardType::monthDailyChart: {
        const std::vector<DayFlow> days = state.figures().monthDailyFlow();
        map["days"] = dayList(days);
        map["defaultIndex"] = chart::defaultDayIndex(days, localDateOf(Clock::now()));
        break;
      }
      case DashCardType::monthIncomeRank: putRank(map, state.figures().monthCategoryRank(TxType::income)); break;
      case DashCardType::monthExpenseRank: putRank(map, state.figures().monthCategoryRank(TxType::expense)); break;
      case DashCardType::receivable:
      case DashCardType::payable: {
        const auto kind = card.type == DashCardType::receivable ? CounterpartKind::receivable : CounterpartKind::payable;
        // Without the right to see balances the rank is filled from an empty list: the keys exist,
        // with no slices and zero sums.
        putRank(map, seesBalance ? state.figures().counterpartRank(kind) : std::vector<CategorySlice>{});
        break;
      }
      case DashCardType::netWorth:
        // A 0 here may stand for a hidden balance as well as a real zero; canSeeBalance tells them
        // apart.
        map["cents"] = static_cast<double>(seesBalance ? state.figures().visibleNetWorthBase() : 0);
        map["currency"] = QString::fromStdString(state.book().baseCurrency);
        map["approximate"] = seesBalance && state.figures().netWorthApproximate();
        break;
    }
    list.append(map);
  }
  return list;
}

QVariantList HomeBoard::addChoices() const {
  AppState* state = VomaScope::state();
  const AppLocalizations& texts = lookupAppLocalizations(localeName_);
  QVariantList rows;
  for (const Choice& choice : kChoices) {
    const QString name = QString::fromLatin1(choice.name);
    QString title = cardTitle(texts, choice.type);
    QString hint = cardHint(texts, choice.type);
    bool added = false;
    // The two flow cards are each asked for by their own call, since a check by card type could
    // not tell them apart.
    if (name == QLatin1String("today")) {
      title = texts.pick("Today", "Сегодня", "今日");
      hint = texts.pick("Today", "Сегодня", "今日收支");
      added = state && state->figures().hasTodayDash();
    } else if (name == QLatin1String("span")) {
      added = state && state->figures().hasSpanDash();
    } else {
      added = state && state->figures().hasCardType(choice.type);
    }
    rows.append(QVariantMap{{"choice", name}, {"title", title}, {"hint", hint}, {"added", added}});
  }
  return rows;
}

bool HomeBoard::canSeeBalance() const {
  AppState* state = VomaScope::state();
  return hasBook(state) && state->members().canSeeBalance();
}

bool HomeBoard::cloudBook() const {
  AppState* state = VomaScope::state();
  return hasBook(state) && state->isCloudBook();
}

namespace {

// Runs a card-list change of the state; a failed write is the state's to report.
void runOnState(std::function<QCoro::Task<>(AppState&)> change) {
  // A guarded pointer, since the state may be gone by the time the coroutine runs; it is tested
  // again just before the change begins.
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  Pending::start([state, change = std::move(change)]() -> QCoro::Task<> {
    if (!state) co_return;
    try {
      co_await change(*state);
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma home: the card list was not changed:" << e.what();
    }
  });
}

}  // namespace

void HomeBoard::addCard(const QString& choice, const QStringList& periods) {
  for (const Choice& each : kChoices) {
    if (choice != QLatin1String(each.name)) continue;
    // Stays unset for cards that have no periods; today is fixed to one period, and span takes the
    // user's picks.
    std::optional<std::vector<DashPeriod>> given;
    if (choice == QLatin1String("today")) given = std::vector<DashPeriod>{DashPeriod::today};
    if (choice == QLatin1String("span")) {
      given = periodsNamed(periods);
      // Today has a card of its own, so it is taken out of a span; if nothing is left, no card is
      // added.
      std::erase(*given, DashPeriod::today);
      if (given->empty()) return;
    }
    const DashCardType type = each.type;
    runOnState([type, given](AppState& state) { return state.figures().addDashCard(type, given); });
    return;
  }
}

void HomeBoard::removeCard(const QString& id) {
  runOnState([id = id.toStdString()](AppState& state) { return state.figures().removeDashCard(id); });
}

void HomeBoard::setPeriods(const QString& id, const QStringList& periods) {
  std::vector<DashPeriod> picked = periodsNamed(periods);
  // An empty pick leaves the card as it was. Unlike a span in addCard, today is not stripped from
  // the list.
  if (picked.empty()) return;
  runOnState([id = id.toStdString(), picked](AppState& state) { return state.figures().setDashPeriods(id, picked); });
}

void HomeBoard::moveCard(int from, int to) {
  if (from == to) return;
  runOnState([from, to](AppState& state) { return state.figures().reorderDashCards(from, to); });
}

void HomeBoard::syncNow() {
  QPointer<AppState> state(VomaScope::state());
  // syncing_ lets this board run one sync at a time; a call made before the end is dropped, not
  // queued.
  if (!state || syncing_) return;
  syncing_ = true;
  emit syncingChanged();
  // The board can be destroyed during the sync, so it is reached through a guarded pointer and
  // tested after the co_await, before a member is written.
  QPointer<HomeBoard> self(this);
  Pending::start([state, self]() -> QCoro::Task<> {
    try {
      if (state) co_await state->syncCurrentBook();
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma home: the sync did not run:" << e.what();
    }
    if (!self) co_return;
    // Also reached after a caught failure or when the state is gone, so the flag does not stay
    // set.
    self->syncing_ = false;
    emit self->syncingChanged();
  });
}

// Applies the same filter as a span in addCard: repeated names, unknown names and today go, and
// the rest come back in sorted order.
QStringList HomeBoard::orderedPeriods(const QStringList& periods) {
  QStringList names;
  for (DashPeriod period : periodsNamed(periods)) {
    if (period != DashPeriod::today) names.append(nameOf(period));
  }
  return names;
}

}  // namespace voma
