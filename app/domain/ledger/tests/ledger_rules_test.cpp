// The ledger's pure rules: periods and ISO weeks, blocks, search lines, running
// balances and sums, and the drawing rules of blocks and the side pane.
#include <gtest/gtest.h>

#include <chrono>

#include "domain/figures/calendar_range.h"
#include "domain/ledger/ledger_calendar.h"
#include "domain/ledger/ledger_grouping.h"
#include "domain/ledger/ledger_lines.h"
#include "domain/ledger/ledger_pane.h"
#include "domain/ledger/ledger_search.h"
#include "domain/ledger/ledger_sums.h"
#include "domain/ledger/tests/ledger_test_facts.h"
#include "domain/names/search_text.h"
#include "domain/tests/zone_guard.h"

namespace voma::tests {
namespace {

using namespace std::chrono;

// The hour is added as elapsed time after midnight, so on a day when the clocks change it can
// differ from the wall clock. The default of noon keeps an entry well away from both edges of its
// day.
TimePoint localAt(year_month_day date, int hour = 12) { return localMidnight(date) + hours{hour}; }

// The keys stay in block order, so comparing them checks the order of the blocks as well as the
// grouping.
std::vector<std::string> keysOf(const std::vector<LedgerBlock>& blocks) {
  std::vector<std::string> keys;
  for (const LedgerBlock& b : blocks) keys.push_back(b.key);
  return keys;
}

// Each day in the table is a Monday, so the start of its week must be midnight of that same day. A
// start that slipped an hour back over a clock change would land on Sunday and report the week
// before. ISO weeks belong to the year of their Thursday: the week of 30 December 2024 has its
// Thursday on 2 January 2025, which makes it week 1 of 2025.
TEST(LedgerCalendar, IsoWeeksHoldAcrossYearEndsAndDaylightSaving) {
  // The zone must be one that changes its clocks, or the March and October rows would test nothing
  // special.
  ZoneGuard berlin("Europe/Berlin");
  struct Case {
    year_month_day day;
    int weekYear;
    int week;
  };
  const Case cases[] = {
      {2024y / December / 30d, 2025, 1},   // the Monday belongs to the next year's first week
      {2026y / December / 28d, 2026, 53},  // a year of 53 weeks
      {2026y / March / 30d, 2026, 14},     // the Monday after clocks went forward
      {2026y / October / 26d, 2026, 44},   // the Monday after they went back
      {2021y / January / 4d, 2021, 1},
      {2020y / December / 28d, 2020, 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.day.year()));
    const TimePoint start = periodStart(localAt(c.day), LedgerGrain::week);
    // Going from noon to the period start and back to a local date tests the zone conversion in
    // both directions, not only the week arithmetic.
    const LocalTime local = Clock::toLocal(start);
    const auto [weekYear, week] = isoWeekOf({local.year, local.month, local.day});
    EXPECT_EQ(weekYear, c.weekYear);
    EXPECT_EQ(week, c.week);
  }
}

// The two week checks take the last hour and the first instant of one week: Sunday 10 March at
// 23:00 and Monday 4 March at 00:00. Both must give the Monday's date as key, with month and day
// unpadded.
TEST(LedgerCalendar, PeriodKeysHaveNoLeadingZeros) {
  ZoneGuard berlin("Europe/Berlin");
  const TimePoint sunday = localAt(2024y / March / 10d, 23);
  EXPECT_EQ(periodKey(periodStart(sunday, LedgerGrain::week), LedgerGrain::week), "w2024-3-4");
  EXPECT_EQ(periodKey(periodStart(localAt(2024y / March / 4d, 0), LedgerGrain::week), LedgerGrain::week),
            "w2024-3-4");
  EXPECT_EQ(periodKey(periodStart(sunday, LedgerGrain::month), LedgerGrain::month), "m2024-3");
  EXPECT_EQ(periodKey(periodStart(sunday, LedgerGrain::day), LedgerGrain::day), "d2024-3-10");
  EXPECT_EQ(periodKey(periodStart(sunday, LedgerGrain::year), LedgerGrain::year), "y2024");
}

// Entry t1, at 23:00 on Sunday 3 March, is one hour older than t2 at Monday midnight, yet belongs
// to the week that began on 26 February. The newer block therefore holds t3 and t2.
TEST(LedgerGrouping, TimeBlocksComeNewestFirstWithTheirEntries) {
  TestFacts facts;
  const std::vector<Tx> txs{tx("t3", TxType::expense, 1, "a", localAt(2024y / March / 10d, 22)),
                            tx("t2", TxType::expense, 1, "a", localAt(2024y / March / 4d, 0)),
                            tx("t1", TxType::expense, 1, "a", localAt(2024y / March / 3d, 23))};
  const auto blocks = ledgerBlocks(pointers(txs), LedgerGroup::time, LedgerGrain::week, facts, {});
  ASSERT_EQ(keysOf(blocks), (std::vector<std::string>{"w2024-3-4", "w2024-2-26"}));
  EXPECT_EQ(blocks[0].txs.size(), 2u);
  // An empty list gives no blocks at all, not one block without entries.
  EXPECT_TRUE(ledgerBlocks({}, LedgerGroup::time, LedgerGrain::month, facts, {}).empty());
}

// The expected key is computed again from each entry's own time, so an entry left in its
// neighbour's block fails under whichever grain it happens. The last three entries go back and
// forth in time, which would expose grouping that relies on sorted input.
TEST(LedgerGrouping, EachEntryLandsInTheBlockOfItsOwnPeriodAtItsEdges) {
  ZoneGuard berlin("Europe/Berlin");
  TestFacts facts;
  // Newest first across month and year edges and the clocks going back, then a few
  // out of order, as a caller's own order may come.
  const std::vector<Tx> txs{
      tx("a", TxType::expense, 1, "a", localAt(2025y / January / 1d, 0)),
      tx("b", TxType::expense, 1, "a", localAt(2024y / December / 31d, 23)),
      tx("c", TxType::expense, 1, "a", localAt(2024y / November / 1d, 0)),
      tx("d", TxType::expense, 1, "a", localAt(2024y / October / 31d, 23)),
      tx("e", TxType::expense, 1, "a", localAt(2024y / October / 27d, 2)),
      tx("f", TxType::expense, 1, "a", localAt(2024y / October / 1d, 0)),
      tx("g", TxType::expense, 1, "a", localAt(2024y / September / 30d, 23)),
      tx("h", TxType::expense, 1, "a", localAt(2024y / December / 1d, 0)),
      tx("i", TxType::expense, 1, "a", localAt(2024y / October / 15d, 12)),
      tx("j", TxType::expense, 1, "a", localAt(2024y / November / 30d, 23)),
  };
  for (const LedgerGrain grain : {LedgerGrain::day, LedgerGrain::week, LedgerGrain::month, LedgerGrain::year}) {
    SCOPED_TRACE(static_cast<int>(grain));
    // The count catches entries that were dropped or listed twice, which the key check alone would
    // let pass.
    std::size_t listed = 0;
    for (const LedgerBlock& block : ledgerBlocks(pointers(txs), LedgerGroup::time, grain, facts, {})) {
      for (const Tx* entry : block.txs) {
        SCOPED_TRACE(entry->id);
        EXPECT_EQ(block.key, periodKey(periodStart(entry->happenedAt, grain), grain));
        ++listed;
      }
    }
    EXPECT_EQ(listed, txs.size());
  }
}

// Blocks come in the order in which the entries first reach them. The transfer ab opens A and then
// B, aa adds itself to A a single time, and the expense opens X last, so A holds two entries and B
// one.
TEST(LedgerGrouping, ATransferListsUnderBothAccountsButOnceUnderItsOwn) {
  TestFacts facts;
  facts.addAccount("A");
  facts.addAccount("B");
  Tx ab = tx("t1", TxType::transfer, 100, "A", localAt(2024y / May / 2d));
  ab.toAccountId = "B";
  Tx aa = tx("t2", TxType::transfer, 100, "A", localAt(2024y / May / 1d));
  aa.toAccountId = "A";
  // Account X is never added to the facts, so its lookup gives null and the block has to fall back
  // to a general title.
  Tx hidden = tx("t3", TxType::expense, 5, "X", localAt(2024y / April / 1d));
  const std::vector<Tx> txs{ab, aa, hidden};
  const auto blocks = ledgerBlocks(pointers(txs), LedgerGroup::account, LedgerGrain::month, facts, {});
  ASSERT_EQ(keysOf(blocks), (std::vector<std::string>{"account:A", "account:B", "account:X"}));
  EXPECT_EQ(blocks[0].txs.size(), 2u) << "the A to A transfer is listed once";
  EXPECT_EQ(blocks[1].txs.size(), 1u);
  // The title is the one TestFacts builds, the name followed by the currency in brackets.
  EXPECT_EQ(blocks[0].title, "A(CNY)");
  EXPECT_EQ(blocks[2].title, "Accounts") << "an account the member may not see";
}

// Two categories name the parent "gone", which has no record. Grouping by parent still puts them
// together under that id, and since no parent name can be found, the title comes from the newer of
// the two entries, the taxi ride. The transfer has no category and gets a block with an empty id.
TEST(LedgerGrouping, CategoryLevelsAndAMissingParent) {
  TestFacts facts;
  facts.addCategory("food", "Food");
  facts.addCategory("lunch", "Lunch", "food");
  facts.addCategory("taxi", "Taxi", "gone");
  facts.addCategory("bus", "Bus", "gone");
  Tx transfer = tx("t4", TxType::transfer, 1, "a", localAt(2024y / May / 4d));
  Tx lunch = tx("t3", TxType::expense, 1, "a", localAt(2024y / May / 3d));
  lunch.categoryId = "lunch";
  Tx taxi = tx("t2", TxType::expense, 1, "a", localAt(2024y / May / 2d));
  taxi.categoryId = "taxi";
  Tx bus = tx("t1", TxType::expense, 1, "a", localAt(2024y / May / 1d));
  bus.categoryId = "bus";
  const std::vector<Tx> txs{transfer, lunch, taxi, bus};

  const auto parents = ledgerBlocks(pointers(txs), LedgerGroup::parent, LedgerGrain::month, facts, {});
  ASSERT_EQ(keysOf(parents), (std::vector<std::string>{"parent:", "parent:food", "parent:gone"}));
  EXPECT_EQ(parents[0].title, "Transfer");
  EXPECT_EQ(parents[1].title, "Food");
  EXPECT_EQ(parents[2].title, "Taxi") << "named by the entry that opened the block";
  EXPECT_EQ(parents[2].txs.size(), 2u);

  // The transfer is first in the list and takes index 0, so lunch is expected at 1 and taxi at 2.
  const auto children = ledgerBlocks(pointers(txs), LedgerGroup::child, LedgerGrain::month, facts, {});
  ASSERT_EQ(children[1].key, "child:lunch");
  EXPECT_EQ(children[1].subtitle, "Food");
  EXPECT_EQ(children[2].subtitle, std::nullopt) << "the parent is gone";
}

// Both entries are expenses, so only the kind of the document each one points to can separate them
// in the grouping by type. In the grouping by member, "someone" has no label and falls into the
// block with an empty id.
TEST(LedgerGrouping, MembersWithoutALabelAndSettledDocumentsByKind) {
  TestFacts facts;
  facts.labels = {{"me", "Anna"}};
  BookDoc reimburse;
  reimburse.id = "doc-r";
  reimburse.kind = BookDocKind::reimburse;
  BookDoc expense;
  expense.id = "doc-e";
  expense.kind = BookDocKind::expense;
  facts.docs = {reimburse, expense};
  Tx mine = tx("t3", TxType::expense, 1, "a", localAt(2024y / May / 3d));
  mine.memberId = "me";
  mine.docId = "doc-r";
  Tx other = tx("t2", TxType::expense, 1, "a", localAt(2024y / May / 2d));
  other.memberId = "someone";
  other.docId = "doc-e";
  const std::vector<Tx> txs{mine, other};

  const auto members = ledgerBlocks(pointers(txs), LedgerGroup::member, LedgerGrain::month, facts, {});
  ASSERT_EQ(keysOf(members), (std::vector<std::string>{"member:me", "member:"}));
  EXPECT_EQ(members[1].title, "Ungrouped");
  const auto types = ledgerBlocks(pointers(txs), LedgerGroup::type, LedgerGrain::month, facts, {});
  ASSERT_EQ(keysOf(types), (std::vector<std::string>{"type:reimburse", "type:expense"}));
  EXPECT_EQ(types[0].title, "Reimburse");
}

// The transfer is paid from an account without a merchant, so its customer can only come from the
// receiving account. The last entry's merchant id has no record: the block keeps that id in its
// key but takes the title used for entries without a customer.
TEST(LedgerGrouping, CustomersByTheAccountsMerchant) {
  TestFacts facts;
  facts.addAccount("plain");
  // The returned reference is used at once, because the next addAccount may move the accounts in
  // memory.
  facts.addAccount("shop-acc").merchantId = "m1";
  facts.addAccount("lost-acc").merchantId = "m-gone";
  Merchant m;
  m.id = "m1";
  m.name = "Bakery";
  facts.merchants = {m};
  Tx toShop = tx("t3", TxType::transfer, 1, "plain", localAt(2024y / May / 3d));
  toShop.toAccountId = "shop-acc";
  const std::vector<Tx> txs{toShop, tx("t2", TxType::expense, 1, "plain", localAt(2024y / May / 2d)),
                            tx("t1", TxType::expense, 1, "lost-acc", localAt(2024y / May / 1d))};
  const auto blocks = ledgerBlocks(pointers(txs), LedgerGroup::customer, LedgerGrain::month, facts, {});
  ASSERT_EQ(keysOf(blocks), (std::vector<std::string>{"customer:m1", "customer:", "customer:m-gone"}));
  EXPECT_EQ(blocks[0].title, "Bakery");
  EXPECT_EQ(blocks[2].title, "Ungrouped");
}

// The amount 1200 reads as 12.00, so "coffee 12" finds beans through the note line "coffee beans"
// together with the facts. In split the words stand on separate note lines and the amount is 5.00,
// so no single line holds both. The query "CNY office" joins the account title with the second
// note line, and a blank query matches everything here.
TEST(LedgerSearch, WordsMeetInTheFactsOrInOneNoteLine) {
  TestFacts facts;
  facts.addAccount("Cash");
  facts.addCategory("c", "Snacks");
  // This entry gets no category although the facts hold one named Snacks, which is why the query
  // "snacks" must not find it.
  Tx beans = tx("t1", TxType::expense, 1200, "Cash", {});
  beans.note = "coffee beans\r\nfor the office";
  Tx split = tx("t2", TxType::expense, 500, "Cash", {});
  split.note = "coffee\n12 cups";
  Tx big = tx("t3", TxType::income, 123400, "Cash", {});
  // At eight decimals 150000000 units are 1.50000000, and the search text keeps only two of those
  // decimals.
  Tx crypto = tx("t4", TxType::income, 150000000, "Cash", {}, "BTC");
  struct Case {
    const Tx* entry;
    const char* query;
    bool found;
  };
  const Case cases[] = {
      {&beans, "coffee 12", true},   {&split, "coffee 12", false}, {&split, "coffee 5.00", true},
      {&big, "1,234", false},        {&big, "1234", true},         {&big, "   ", true},
      {&beans, "CNY office", true},  {&beans, "snacks", false},    {&crypto, "1.50", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " in " + c.entry->id);
    EXPECT_EQ(matchesLedgerLines(searchLinesOf(*c.entry, facts), c.query), c.found);
  }
  // Trailing zeros go only from eight-decimal amounts and only down to two places: 1234.00 keeps
  // both zeros, 1.50000000 becomes 1.50, and 0.12345678 has nothing to drop.
  EXPECT_EQ(plainAmountText(123400, 2), "1234.00");
  EXPECT_EQ(plainAmountText(150000000, 8), "1.50");
  EXPECT_EQ(plainAmountText(12345678, 8), "0.12345678");
}

// All three entries share one time, so the order rests on the ids alone. Comparing them as numbers
// would put t9 first and give different balances after each entry.
TEST(LedgerSums, RunningBalanceBreaksTiesByIdTextAndNegatesWhatIsOwed) {
  TestFacts facts;
  // The account is copied out of the facts, so adding another one later cannot leave this variable
  // pointing at moved memory.
  Account card = facts.addAccount("card", "CNY", AccountType::credit);
  const TimePoint same = localAt(2024y / May / 1d);
  const std::vector<Tx> txs{tx("t9", TxType::expense, 100, "card", same),
                            tx("t10", TxType::income, 30, "card", same),
                            tx("t11", TxType::expense, 5000, "card", same, "USD")};
  const auto after = balanceAfter(card, pointers(txs));
  // "t10" < "t11" < "t9" in text order: -30, then 0 for the foreign expense, then +100.
  EXPECT_EQ(after.at("t10"), -30);
  EXPECT_EQ(after.at("t11"), -30) << "another currency adds nothing";
  EXPECT_EQ(after.at("t9"), 70);

  Account owed = facts.addAccount("owed", "CNY", AccountType::credit);
  // A single expense shows the sign by itself: spending 5000 on a credit account raises what is
  // owed to 5000.
  const std::vector<Tx> one{tx("e", TxType::expense, 5000, "owed", same)};
  EXPECT_EQ(balanceAfter(owed, pointers(one)).at("e"), 5000);
}

// The transfer in arrives as 100, not as the 700 that were paid, and the transfer to itself adds
// 50 to both sides, giving 150 in and 50 out. The USDT income counts for a USD account, while the
// EUR expense does not, leaving income 20 and expense 30. The flow includes the euro entry through
// its base amount, so its expense is 9 + 30 = 39.
TEST(LedgerSums, AccountSumsAndFlow) {
  TestFacts facts;
  Account usd = facts.addAccount("usd", "USD");
  Tx in = tx("t1", TxType::transfer, 700, "cny", {});
  in.toAccountId = "usd";
  in.toAmountCents = 100;
  Tx self = tx("t2", TxType::transfer, 50, "usd", {}, "USD");
  self.toAccountId = "usd";
  Tx tether = tx("t3", TxType::income, 20, "usd", {}, "USDT");
  Tx euro = tx("t4", TxType::expense, 9, "usd", {}, "EUR");
  Tx spent = tx("t5", TxType::expense, 30, "usd", {}, "USD");
  const std::vector<Tx> txs{in, self, tether, euro, spent};
  EXPECT_EQ(accountSums(usd, pointers(txs)), (AccountSums{30, 20, 150, 50}));
  EXPECT_EQ(flowOf(pointers(txs)), (LedgerFlow{20, 39})) << "transfers count on neither side";
}

// A block of 80 entries is drawn at once and one of 81 is lazy. The entry to locate lifts this
// only when it is in the block: t40 is, "elsewhere" is not.
TEST(LedgerLines, LazyFromEightyOneUnlessItHoldsTheLocatedEntry) {
  std::vector<Tx> txs;
  for (int i = 0; i < 81; ++i) txs.push_back(tx("t" + std::to_string(i), TxType::expense, 1, "a", {}));
  // Pointers are taken only after the last push_back, since a growing vector may move its entries.
  auto all = pointers(txs);
  std::vector<const Tx*> eighty(all.begin(), all.begin() + 80);
  EXPECT_FALSE(blockIsLazy(eighty, std::nullopt));
  EXPECT_TRUE(blockIsLazy(all, std::nullopt));
  EXPECT_FALSE(blockIsLazy(all, std::string("t40")));
  EXPECT_TRUE(blockIsLazy(all, std::string("elsewhere")));
}

TEST(LedgerLines, ExpansionTimeFollowsTheWindowHeight) {
  const std::pair<double, int> cases[] = {{0, 320},    {-5, 320},   {600, 280},  {801, 280},
                                          {802, 281},  {1000, 350}, {1142, 400}, {1200, 400}};
  for (const auto& [height, millis] : cases) EXPECT_EQ(expansionMillis(height), millis) << height;
}

// Under the month grain each day gets a head, so two days with three entries make five lines. The
// divider belongs to an entry that follows another one under the same head, not to the first.
// Under the day grain the heads are gone, leaving three lines.
TEST(LedgerLines, DayHeadsAndDividers) {
  const std::vector<Tx> txs{tx("late", TxType::expense, 1, "a", localAt(2024y / May / 2d, 20)),
                            tx("early", TxType::expense, 1, "a", localAt(2024y / May / 2d, 8)),
                            tx("before", TxType::expense, 1, "a", localAt(2024y / May / 1d, 8))};
  const auto lines = blockLines(pointers(txs), LedgerGrain::month);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[0].day && !lines[0].divided);
  EXPECT_EQ(lines[1].tx->id, "late");
  EXPECT_TRUE(lines[2].divided);
  // A head has no entry id, so its key comes from the day's midnight in milliseconds.
  EXPECT_EQ(lineKey(lines[0]), "day-" + std::to_string(Clock::toMillis(localMidnight(2024y / May / 2d))));
  EXPECT_EQ(lineKey(lines[4]), "before");
  const auto dayLines = blockLines(pointers(txs), LedgerGrain::day);
  ASSERT_EQ(dayLines.size(), 3u);
  EXPECT_FALSE(dayLines[0].divided);
  EXPECT_TRUE(dayLines[1].divided);
}

// The default share is 0.35: a body of 1280 gives 448, while 1000 would give 350 and is raised to
// the minimum of 370.
TEST(LedgerPane, WidthKeepsItsMinimaAndTheDraggedShare) {
  const std::pair<double, double> widths[] = {{1280, 448}, {1000, 370}, {820, 370}};
  for (const auto& [body, pane] : widths) EXPECT_DOUBLE_EQ(paneWidthFor(body, kPaneDefaultFraction), pane) << body;
  EXPECT_DOUBLE_EQ(paneWidthFor(1000, 0.5), 500);
  // A negative drag widens the pane: 400 of 1200 moved by -100 becomes 500 of 1200.
  const auto dragged = draggedFraction(1200, 400.0 / 1200, -100);
  ASSERT_TRUE(dragged);
  EXPECT_DOUBLE_EQ(*dragged, 500.0 / 1200);
  EXPECT_FALSE(draggedFraction(800, 0.35, -100)) << "too narrow to resize";
  // A long drag the other way stops at the minimum width, so the stored share becomes 370 of 1200,
  // not a negative one.
  EXPECT_DOUBLE_EQ(*draggedFraction(1200, 0.35, 2000), 370.0 / 1200);
}

}  // namespace
}  // namespace voma::tests
