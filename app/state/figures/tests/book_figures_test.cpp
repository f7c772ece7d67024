// The board's figures as the state hands them out: calendar periods around a
// daylight-saving switch, what this member may see, correctness after changes
// (applied one entry at a time or walked again), counterparts, net worth and the
// list of board cards.
#include <random>

#include "domain/tests/zone_guard.h"
#include "state/setup/book_setup.h"
#include "state/tests/book_config_fixture.h"
#include "state/ledger/book_ledger.h"
#include "state/figures/book_figures.h"

namespace voma::tests {
namespace {

using namespace std::chrono;

// Drives the state's figures and compares the answers with numbers worked out by hand, or with the
// same figures read a second time. Entries, accounts and rights are changed directly in the state,
// followed by notifyListeners, or through the ledger, and the figures are read afterwards. Two
// settings steer the periods: the pinned clock gives today and this week, the selected month gives
// month and year. The pinned clock is shared by all tests, so it is released after each one.
class FiguresTest : public BookConfigFixture {
 protected:
  void TearDown() override {
    Clock::pin(std::nullopt);
    BookConfigFixture::TearDown();
  }
  // The hours are added as elapsed time, not as a clock reading: on 29 March 2026 in Berlin, hour
  // 12 is 13:00, because one hour of that morning is skipped.
  static TimePoint at(year_month_day date, int hour) { return localMidnight(date) + hours{hour}; }
  void selectMonth(year_month_day date) { s().figures().month = at(date, 12); }
};

TEST_F(FiguresTest, PeriodsOnASundayAcrossTheSpringSwitch) {
  // The zone must be set before the first at(), which works out midnight in local time.
  ZoneGuard berlin("Europe/Berlin");
  Clock::pin(at(2026y / March / 29d, 12));  // Sunday; clocks went forward at 02:00
  selectMonth(2024y / February / 10d);
  const TimeRange week = s().figures().rangeOf(DashPeriod::week);
  // Monday 23 March begins at UTC+1 and Monday 30 March at UTC+2, so this week lasts 167 hours. An
  // end computed as start plus 7 times 24 hours would be one hour late.
  EXPECT_EQ(week.start, TimePoint{sys_days{2026y / March / 22d} + 23h});  // Monday 00:00 CET
  EXPECT_EQ(week.end, TimePoint{sys_days{2026y / March / 29d} + 22h});    // next Monday 00:00 CEST
  const TimeRange today = s().figures().rangeOf(DashPeriod::today);
  EXPECT_EQ(today.end - today.start, hours{23});
  // Today and week came from the clock in March 2026, while month and year come from the selection
  // in February 2024; the two dates lie apart so that a mix-up shows.
  EXPECT_EQ(s().figures().rangeOf(DashPeriod::month), monthRange(2024y / February)) << "the selected month, not the clock's";
  EXPECT_EQ(s().figures().rangeOf(DashPeriod::year), yearRange(2024y));
}

TEST_F(FiguresTest, FlowsStayRightAfterEveryChange) {
  Clock::pin(at(2026y / December / 14d, 12));
  selectMonth(2026y / December / 1d);
  addEntry("t1", TxType::expense, 100, at(2026y / December / 14d, 9));
  addEntry("t2", TxType::income, 900, at(2026y / December / 2d, 9));
  // A transfer is neither income nor expense, so its 5000 appears in none of the totals below.
  addEntry("t3", TxType::transfer, 5000, at(2026y / December / 14d, 10));
  // Outside December but inside 2026: it lifts only the year's expense, from 100 to 140.
  addEntry("t4", TxType::expense, 40, at(2026y / November / 30d, 9));
  // A copy of t1 in another book. If it were counted, today's expense would be 200.
  Tx other = s().transactions.front();
  other.id = "t5";
  other.bookId = "b2";
  s().transactions.push_back(other);
  EXPECT_EQ(s().figures().flowOf(DashPeriod::today), (FlowTotals{0, 100}));
  EXPECT_EQ(s().figures().flowOf(DashPeriod::month), (FlowTotals{900, 100}));
  EXPECT_EQ(s().figures().flowOf(DashPeriod::year), (FlowTotals{900, 140}));

  addEntry("t6", TxType::expense, 7, at(2026y / December / 14d, 11));  // appended, not yet notified
  EXPECT_EQ(s().figures().flowOf(DashPeriod::today), (FlowTotals{0, 107}));
  TxChanges more;
  more.baseCents = 300;
  // The list keeps its length here, unlike after the append above. Today's expense becomes 300 + 7
  // = 307.
  s().transactions[0] = s().transactions[0].copyWith(more);  // replaced in place
  s().notifyListeners();
  EXPECT_EQ(s().figures().flowOf(DashPeriod::today), (FlowTotals{0, 307}));

  const std::vector<Tx> month = s().figures().monthTx();
  // These are t1, t2, t3 and t6: the transfer is listed although it adds to no flow, while t4 lies
  // in November and t5 in the other book.
  ASSERT_EQ(month.size(), 4u);
  EXPECT_EQ(month.front().id, "t6") << "newest first";

  becomeNonManager();
  access().groups().back().viewTxs = TxScope::own;
  // Giving t1 to the owner takes its 300 out of a scope of own entries, which leaves the 7 of t6.
  TxChanges byOwner;
  byOwner.memberId = "p-owner";
  s().transactions[0] = s().transactions[0].copyWith(byOwner);
  s().notifyListeners();
  EXPECT_EQ(s().figures().flowOf(DashPeriod::today), (FlowTotals{0, 7})) << "only the member's own entries";
}

// Everything the home board shows.
struct Board {
  std::vector<FlowTotals> flows;
  std::vector<DayFlow> days;
  std::vector<CategorySlice> expenseRank, incomeRank, yearRank, receivable, payable;
  std::int64_t netWorth = 0;
  std::vector<std::string> monthIds;
  // The defaulted comparison takes in every field, so a figure added to this struct is compared as
  // soon as boardOf fills it.
  bool operator==(const Board&) const = default;
};

// Reading the board also asks the kept walk for its figures, so later changes have something to be
// applied to.
Board boardOf(AppState& state) {
  Board board;
  for (DashPeriod period : {DashPeriod::today, DashPeriod::week, DashPeriod::month, DashPeriod::year}) {
    board.flows.push_back(state.figures().flowOf(period));
  }
  board.days = state.figures().monthDailyFlow();
  board.expenseRank = state.figures().monthCategoryRank(TxType::expense);
  board.incomeRank = state.figures().monthCategoryRank(TxType::income);
  // No month means the whole year.
  board.yearRank = state.figures().categoryRank(std::nullopt, TxType::expense, 2026);
  board.receivable = state.figures().counterpartRank(CounterpartKind::receivable);
  board.payable = state.figures().counterpartRank(CounterpartKind::payable);
  board.netWorth = state.figures().visibleNetWorthBase();
  for (const Tx& tx : state.figures().monthTx()) board.monthIds.push_back(tx.id);
  return board;
}

TEST_F(FiguresTest, PostsEditsAndDeletesAreAppliedAsAFullWalkWouldSeeThem) {
  Clock::pin(at(2026y / May / 14d, 12));
  selectMonth(2026y / May / 1d);
  addAccountRow("cash", AccountType::cash, "CNY", 10000);
  addAccountRow("card", AccountType::credit, "CNY");
  addAccountRow("lent", AccountType::liability, "CNY");
  addAccountRow("owed", AccountType::receivable, "CNY");
  const std::string accounts[] = {"cash", "card", "lent", "owed"};
  const std::optional<std::string> categories[] = {std::nullopt, "c-food", "c-rent"};
  const TxType types[] = {TxType::expense, TxType::income, TxType::transfer};
  // The fixed seed gives the same stream of numbers on every run.
  std::mt19937 random(5);
  const auto pick = [&](std::size_t below) { return static_cast<std::size_t>(random() % below); };
  // Reaches back up to 39 days, to 5 April, so entries fall both inside and outside the selected
  // month.
  const auto when = [&] { return at(2026y / May / 14d, 0) - days{pick(40)} + hours{pick(24)}; };
  const auto from = [&] { return accounts[pick(std::size(accounts))]; };
  // The result is dropped: this first reading is there so that the first changes already meet
  // figures that were asked for.
  boardOf(s());

  int changes = 0;
  for (int step = 0; step < 80; ++step) {
    // Sometimes two changes come before the board is read again.
    for (std::size_t count = 1 + pick(2); count > 0; --count) {
      // 0 posts, 1 edits, 2 deletes. An empty list can only be posted to, and pick(0) would divide
      // by zero.
      const std::size_t what = s().transactions.empty() ? 0 : pick(3);
      const TxType type = types[pick(3)];
      const std::string account = from();
      std::string to = from();
      // Keeps the two ends of a transfer different: a second "cash" becomes "card", any other
      // repeat becomes "cash".
      if (to == account) to = account == "cash" ? "card" : "cash";
      if (what == 0) {
        TxExtras extras;
        if (type == TxType::transfer) extras.toAccountId = to;
        const auto category = type == TxType::transfer ? std::nullopt : categories[pick(3)];
        const auto amount = static_cast<std::int64_t>(100 * (1 + pick(3)));
        // Only accepted changes are counted; a refused post leaves the count as it was.
        changes += s().ledger().addTx(account, amount, category, when(), type, extras) == PostTxResult::posted ? 1 : 0;
      } else if (what == 1) {
        // A reference into the list, so the edit copies what it needs from it before updateTx
        // runs.
        const Tx& old = s().transactions[pick(s().transactions.size())];
        TxEdit edit;
        edit.id = old.id;
        edit.type = type;
        edit.accountId = account;
        if (type == TxType::transfer) edit.toAccountId = to;
        edit.categoryId = categories[pick(3)];
        edit.amountCents = static_cast<std::int64_t>(100 * (1 + pick(3)));
        // About half the edits keep their time; the others may move the entry to another day or
        // month.
        edit.happenedAt = pick(2) == 0 ? old.happenedAt : when();
        changes += s().ledger().updateTx(edit) ? 1 : 0;
      } else {
        changes += s().ledger().deleteTx(s().transactions[pick(s().transactions.size())].id) ? 1 : 0;
      }
    }
    // The address is taken before the board is read, since that reading is what brings the walk up
    // to date.
    const FigureWalk* kept = access().figureWalk();
    const Board applied = boardOf(s());
    EXPECT_EQ(access().figureWalk(), kept) << "step " << step << ": the changes were applied to the kept walk";
    s().notifyListeners();
    // Stops at the first step that differs, because later steps would build on the same error.
    ASSERT_EQ(boardOf(s()), applied) << "step " << step;
  }
  // 80 steps with one or two tries each make about 120 tries. The bound keeps the test from
  // passing on a run where the ledger refused much of them.
  EXPECT_GT(changes, 100);
}

TEST_F(FiguresTest, DaysOfALeapFebruaryWithoutTransfers) {
  selectMonth(2024y / February / 1d);
  addEntry("t1", TxType::expense, 100, at(2024y / February / 29d, 23));
  addEntry("t2", TxType::transfer, 500, at(2024y / February / 29d, 10));
  const std::vector<DayFlow> days = s().figures().monthDailyFlow();
  ASSERT_EQ(days.size(), 29u);
  // The last hour of the leap day still belongs to the month, and the transfer of 500 on that day
  // leaves income at 0 and expense at 100.
  EXPECT_EQ(days.back(), (DayFlow{2024y / February / 29d, 0, 100}));
}

TEST_F(FiguresTest, CategoryRanksAndTheUncategorisedSlice) {
  selectMonth(2026y / May / 1d);
  Category food;
  food.id = "c-food";
  food.bookId = "b2";  // found in another loaded book
  food.name = "Food";
  food.icon = "bowl";
  s().categories.push_back(food);
  addEntry("t1", TxType::expense, 500, at(2026y / May / 3d, 9), "cash", std::string("c-food"));
  addEntry("t2", TxType::expense, 800, at(2026y / May / 3d, 9));
  addEntry("t3", TxType::expense, 100, at(2026y / June / 3d, 9), "cash", std::string("c-food"));
  const auto year = s().figures().categoryRank(std::nullopt, TxType::expense, 2026);
  ASSERT_EQ(year.size(), 2u);
  // Entries without a category share one slice with an empty id and name. Its 800 ranks before
  // food, whose 500 in May and 100 in June make 600 from two entries.
  EXPECT_EQ(year[0], (CategorySlice{"", "", "other", 0xff6b6560, 800, 1}));
  EXPECT_EQ(year[1], (CategorySlice{"c-food", "Food", "bowl", food.color, 600, 2}));
  const auto month = s().figures().monthCategoryRank(TxType::expense);
  // The month's rank leaves out the 800 without a category, although that entry lies in May too.
  ASSERT_EQ(month.size(), 1u);
  EXPECT_EQ(month[0].cents, 500);
  // A month that does not exist gives an empty rank.
  EXPECT_TRUE(s().figures().categoryRank(13, TxType::expense, 2026).empty());
}

TEST_F(FiguresTest, CounterpartsAndNetWorth) {
  addAccountRow("cash", AccountType::cash, "CNY", 10000);
  addAccountRow("lent", AccountType::liability, "CNY", 0);
  addAccountRow("even", AccountType::liability, "CNY", 0);
  addAccountRow("usd", AccountType::debit, "USD", 100);
  // The destination is set through the returned reference after the entry was added, so the
  // listeners are notified only then.
  Tx& lend = addEntry("t1", TxType::transfer, 3000, {}, "cash");  // we lend 3000
  lend.toAccountId = "lent";
  s().notifyListeners();
  const auto receivable = s().figures().counterpartRank(CounterpartKind::receivable);
  // The account "even" has a zero balance and appears in neither rank.
  ASSERT_EQ(receivable.size(), 1u);
  EXPECT_EQ(receivable[0].id, "lent");
  EXPECT_EQ(receivable[0].cents, 3000) << "a liability of -3000 is owed to us";
  EXPECT_EQ(receivable[0].name, "lent(CNY)");
  EXPECT_TRUE(s().figures().counterpartRank(CounterpartKind::payable).empty());
  EXPECT_TRUE(s().figures().netWorthApproximate());
  // Converted with the same default rates, so the expected sum does not depend on a rate written
  // here.
  const std::int64_t usdWorth = *toBaseUnits(100, "USD", "CNY", BookFx{});
  EXPECT_EQ(s().figures().visibleNetWorthBase(), 7000 + 3000 + usdWorth) << "what is lent still counts";

  becomeNonManager();  // rights that cover the cash account only
  access().groups().back().allAccounts = false;
  access().groups().back().accountIds = {"cash"};
  s().notifyListeners();
  EXPECT_FALSE(s().figures().netWorthApproximate());
  // Cash alone remains: 10000 less the 3000 lent. The loan and the dollar account are out of view,
  // and with the latter goes the approximation.
  EXPECT_EQ(s().figures().visibleNetWorthBase(), 7000);
  EXPECT_TRUE(s().figures().counterpartRank(CounterpartKind::receivable).empty());
}

TEST_F(FiguresTest, CorporatePaymentsNeedTheRouteOrADocument) {
  // No value means the figure is not offered, which differs from the 0 expected once it is
  // switched on.
  EXPECT_EQ(s().figures().corpPaymentCents(std::nullopt, 2026), std::nullopt);
  runToEnd(s().setup().setCorpPayment("b1", true, std::nullopt));
  EXPECT_EQ(s().figures().corpPaymentCents(5, 2026), 0);
}

TEST_F(FiguresTest, BoardCards) {
  s().figures().dashCards = {DashCard{"d-today", DashCardType::periodFlow, {DashPeriod::today}},
                   DashCard{"d-net", DashCardType::netWorth, {DashPeriod::month}}};
  runToEnd(s().figures().addDashCard(DashCardType::netWorth));
  runToEnd(s().figures().addDashCard(DashCardType::periodFlow, std::vector<DashPeriod>{DashPeriod::today}));
  EXPECT_EQ(s().figures().dashCards.size(), 2u) << "one card of a kind";
  // For this type the periods count as well: today was refused as a duplicate, week is a new card.
  runToEnd(s().figures().addDashCard(DashCardType::periodFlow, std::vector<DashPeriod>{DashPeriod::week}));
  ASSERT_EQ(s().figures().dashCards.size(), 3u);
  const std::string added = s().figures().dashCards.back().id;
  EXPECT_TRUE(added.starts_with("d-"));
  runToEnd(s().figures().setDashPeriods(added, {DashPeriod::year, DashPeriod::today, DashPeriod::year}));
  // Repeated periods are stored once, and today comes before year whatever order was passed.
  EXPECT_EQ(s().figures().dashCards.back().periods, (std::vector<DashPeriod>{DashPeriod::today, DashPeriod::year}));
  // The target is a gap counted before the card is taken out: moving 0 to 2 puts d-today between
  // d-net and the added card, at place 1.
  runToEnd(s().figures().reorderDashCards(0, 2));
  EXPECT_EQ(s().figures().dashCards[1].id, "d-today");
  runToEnd(s().figures().removeDashCard("d-net"));
  ASSERT_EQ(s().figures().dashCards.size(), 2u);
  // The stored preference must follow the list in memory, in content and in order.
  const Json stored = Json::parse(pref("dash_cards").toStdString());
  EXPECT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]["id"], "d-today");
}

}  // namespace
}  // namespace voma::tests
