// The board's figures over a small book: flows, days, category slices, counterparts,
// net worth and corporate payments.
#include <gtest/gtest.h>

#include <limits>

#include "domain/figures/figures.h"
#include "domain/tests/zone_guard.h"
#include "domain/money/transfer_math.h"

namespace voma {
namespace {

using namespace std::chrono;

// Adds elapsed time to midnight, which matches the wall clock only on days without a clock change
// before that hour.
TimePoint local(year_month_day date, int hour, int minute = 0) {
  return localMidnight(date) + hours{hour} + minutes{minute};
}

// Amount and base amount are the same, so no test depends on which one a figure reads. Every entry
// is booked on "cash", and transfers go to "card" unless a test changes the target.
Tx entry(std::string id, TxType type, std::int64_t base, TimePoint when, std::optional<std::string> category = {}) {
  Tx tx;
  tx.id = std::move(id);
  tx.bookId = "b1";
  tx.type = type;
  tx.amountCents = base;
  tx.baseCents = base;
  tx.accountId = "cash";
  tx.happenedAt = when;
  tx.categoryId = std::move(category);
  if (type == TxType::transfer) tx.toAccountId = "card";
  return tx;
}

// The result points into the given vector, which must stay alive and unresized while the
// references are in use.
TxRefs refs(const std::vector<Tx>& txs) {
  TxRefs result;
  for (const Tx& tx : txs) result.push_back(&tx);
  return result;
}

// The opening amount serves as the balance wherever a test passes an empty balance map.
Account account(std::string id, AccountType type, std::string currency, std::int64_t opening = 0) {
  Account a;
  a.id = std::move(id);
  a.bookId = "b1";
  a.name = a.id;
  a.type = type;
  a.currency = std::move(currency);
  a.openingCents = opening;
  return a;
}

// The range includes its start and excludes its end, so entries one microsecond either side of the
// limits show which ones count.
TEST(Figures, FlowsCountIncomesAndExpensesInsideTheRange) {
  const TimeRange day = dayRange(2026y / December / 14d);
  const std::vector<Tx> txs{
      entry("t1", TxType::expense, 1200, day.start),                    // first instant counts
      entry("t2", TxType::income, 5000, day.end - microseconds{1}),     // last instant counts
      entry("t3", TxType::transfer, 90000, day.start + hours{1}),       // transfers never count
      entry("t4", TxType::expense, 700, day.end),                       // the next day
      entry("t5", TxType::expense, 300, day.start - microseconds{1}),   // the day before
  };
  EXPECT_EQ(flowTotals(refs(txs), day), (FlowTotals{5000, 1200}));
  const TxRefs inDay = entriesIn(refs(txs), day);
  // The transfer is listed although flowTotals ignores it: entriesIn filters by time alone.
  ASSERT_EQ(inDay.size(), 3u);
  EXPECT_EQ(inDay.front()->id, "t2") << "newest first";
}

// The entry at midnight on the first of March sits exactly on the closing start and must not land
// on the 29th.
TEST(Figures, DailyFlowOfALeapFebruary) {
  const std::vector<Tx> txs{
      entry("t1", TxType::expense, 100, local(2024y / February / 1d, 0)),
      entry("t2", TxType::expense, 200, local(2024y / February / 29d, 23, 59)),
      entry("t3", TxType::income, 900, local(2024y / February / 29d, 8)),
      entry("t4", TxType::transfer, 5000, local(2024y / February / 29d, 9)),
      entry("t5", TxType::expense, 400, local(2024y / March / 1d, 0)),
  };
  const std::vector<DayFlow> days = dailyFlow(refs(txs), 2024y / February);
  ASSERT_EQ(days.size(), 29u);
  EXPECT_EQ(days.front(), (DayFlow{2024y / February / 1d, 0, 100}));
  EXPECT_EQ(days.back(), (DayFlow{2024y / February / 29d, 900, 200}));
  // Index 14 is the 15th, a day without entries that still appears with zeros.
  EXPECT_EQ(days[14], (DayFlow{2024y / February / 15d, 0, 0}));
}

// Counting 24-hour blocks from midnight would put this entry, 24.5 hours in, on the next day.
TEST(Figures, DailyFlowOnTheLongDayOfAutumn) {
  tests::ZoneGuard berlin("Europe/Berlin");
  // 25 October 2026 has 25 hours: 23:30 that evening is still the 25th.
  const std::vector<Tx> txs{entry("t1", TxType::expense, 100, local(2026y / October / 25d, 0) + hours{24} + minutes{30})};
  const std::vector<DayFlow> days = dailyFlow(refs(txs), 2026y / October);
  EXPECT_EQ(days[24].expense, 100);
  EXPECT_EQ(days[25].expense, 0);
}

// Two food entries add up to 1100 and rank above the uncategorised 800. The income, the transfer
// and the November entry carry 9999 each, so a failed filter would change the order at once.
TEST(Figures, CategoryRankWithTheUncategorisedSlice) {
  Category food;
  food.id = "c-food";
  food.bookId = "b1";
  food.name = "Food";
  food.icon = "bowl";
  food.color = 0xff112233;
  const TimeRange month = monthRange(2026y / December);
  const TimePoint when = local(2026y / December / 3d, 12);
  const std::vector<Tx> txs{
      entry("t1", TxType::expense, 500, when, "c-food"),
      entry("t2", TxType::expense, 800, when),
      entry("t3", TxType::expense, 600, when, "c-food"),
      entry("t4", TxType::expense, 50, when, "c-gone"),
      entry("t5", TxType::income, 9999, when, "c-food"),
      entry("t6", TxType::transfer, 9999, when),
      entry("t7", TxType::expense, 9999, local(2026y / November / 30d, 23), "c-food"),
  };
  // Returns null for the empty key and for c-gone, so both slices keep the default icon and
  // colour, and c-gone is shown by its id.
  const auto find = [&](const std::string& id) -> const Category* { return id == food.id ? &food : nullptr; };
  const std::vector<CategorySlice> slices = categoryRank(refs(txs), TxType::expense, month, find);
  EXPECT_EQ(slices, (std::vector<CategorySlice>{
                        {"c-food", "Food", "bowl", 0xff112233, 1100, 2},
                        {"", "", "other", 0xff6b6560, 800, 1},
                        {"c-gone", "c-gone", "other", 0xff6b6560, 50, 1},
                    }));
}

// Expected balances come from accountBalanceFrom, which works out one account at a time; the
// single walk must agree with it for every account.
TEST(Figures, BalancesInOneWalkMatchTheLedgerRule) {
  std::vector<Account> accounts{account("cash", AccountType::cash, "CNY", 1000),
                                account("card", AccountType::credit, "CNY"),
                                account("btc", AccountType::invest, "BTC"),
                                account("usd", AccountType::debit, "USD")};
  std::vector<Tx> txs{entry("t1", TxType::expense, 300, {}), entry("t2", TxType::transfer, 200, {})};
  // The added entries cover the special cases: a transfer into an account in another currency, one
  // onto its own source, an income whose currency differs from its account's, and an entry of
  // another book.
  Tx toBtc = entry("t3", TxType::transfer, 100, {});
  toBtc.toAccountId = "btc";
  Tx toSelf = entry("t4", TxType::transfer, 70, {});
  toSelf.toAccountId = "cash";
  Tx usdtIncome = entry("t5", TxType::income, 40, {});
  usdtIncome.accountId = "usd";
  usdtIncome.currency = "USDT";
  Tx otherBook = entry("t6", TxType::expense, 5, {});
  otherBook.bookId = "b2";
  txs.insert(txs.end(), {toBtc, toSelf, usdtIncome, otherBook});
  const auto balances = accountBalances(accounts, txs, "b1");
  // The last entry belongs to the other book. It is removed for the comparison, while
  // accountBalances receives it and has to skip it by itself.
  std::vector<Tx> bookTxs(txs.begin(), txs.end() - 1);
  for (const Account& a : accounts) {
    EXPECT_EQ(balances.at(a.id), accountBalanceFrom(a, bookTxs)) << a.id;
  }
}

// Liability and receivable accounts react to the sign in opposite ways, zero has no side, and
// other types have none whatever their balance.
TEST(Figures, CounterpartSides) {
  struct Case {
    AccountType type;
    std::int64_t balance;
    std::optional<CounterpartKind> kind;
  };
  const Case cases[] = {
      {AccountType::liability, -3000, CounterpartKind::receivable},
      {AccountType::liability, 3000, CounterpartKind::payable},
      {AccountType::liability, 0, std::nullopt},
      {AccountType::receivable, 3000, CounterpartKind::receivable},
      {AccountType::receivable, -3000, CounterpartKind::payable},
      {AccountType::platform, -3000, std::nullopt},
      {AccountType::cash, 3000, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(counterpartKindOf(c.type, c.balance), c.kind) << accountTypeName(c.type) << " " << c.balance;
  }
}

// The accounts are given out of order of worth, so the ranking by converted amount is tested as
// well: 3000, then 210, then 7.
TEST(Figures, CounterpartRankConvertsAndSkips) {
  BookFx fx;
  // Rates are units per US dollar: 0.15 EUR divided by 0.5 is 0.30 USD, and times 7 gives 2.10
  // CNY, or 210 units.
  fx.manualPerUsd = {{"CNY", 7.0}, {"USD", 1.0}, {"EUR", 0.5}};
  std::vector<Account> accounts{
      account("loan", AccountType::liability, "CNY", -3000),  // owed to us
      account("usd", AccountType::liability, "USD", -1),      // 0.01 USD → 0.07 CNY → 7 units
      account("xyz", AccountType::liability, "XYZ", -500),    // no rate: left out
      account("zero", AccountType::liability, "CNY", 0),
      account("hidden", AccountType::liability, "CNY", -100),
      account("eur", AccountType::receivable, "EUR", 15),     // 0.15 EUR = 2.1 CNY
  };
  // Index 4 is the account named "hidden", which would otherwise be listed with 100.
  accounts[4].hidden = true;
  const std::map<std::string, std::int64_t> balances;  // openings only: no entries
  const auto title = [](const Account& a) { return a.name + "(" + a.currency + ")"; };
  const auto receivable = counterpartRank(CounterpartKind::receivable, accounts, balances, "CNY", fx, title);
  ASSERT_EQ(receivable.size(), 3u);
  // The amount is the balance without its sign, the name comes from the titler, and the count
  // stays 0 because counterparts count no entries.
  EXPECT_EQ(receivable[0], (CategorySlice{"loan", "loan(CNY)", "coins", kDefaultAccountColor, 3000, 0}));
  EXPECT_EQ(receivable[1].id, "eur");
  EXPECT_EQ(receivable[1].cents, 210);
  EXPECT_EQ(receivable[2].id, "usd");
  EXPECT_EQ(receivable[2].cents, 7);
  // Every negative liability and positive receivable here is money owed to us, so the payable side
  // is empty.
  EXPECT_TRUE(counterpartRank(CounterpartKind::payable, accounts, balances, "CNY", fx, title).empty());
}

// Seven times the largest 64-bit amount does not fit, so that account is left out like the one
// without a rate. The total is 10000 - 2500 + 700 = 8200.
TEST(Figures, NetWorthSubtractsDebtsAndSkipsAccountsWithoutRate) {
  BookFx fx;
  fx.manualPerUsd = {{"CNY", 7.0}, {"USD", 1.0}};
  const std::vector<Account> accounts{
      account("cash", AccountType::cash, "CNY", 10000),
      account("card", AccountType::credit, "CNY", 2500),  // owed
      account("usd", AccountType::debit, "USD", 100),     // 1 USD → 700
      account("xyz", AccountType::cash, "XYZ", 100000),
      account("tiny", AccountType::cash, "USD", 0),
      account("huge", AccountType::cash, "USD", std::numeric_limits<std::int64_t>::max()),  // cannot be converted
  };
  EXPECT_EQ(netWorthBase(accounts, {}, "CNY", fx), 10000 - 2500 + 700);
}

// All three entries carry the document's id, so only the settlement id and the range can tell them
// apart. The fee of 10 fails on the id and the older 99 on the time.
TEST(Figures, CorporatePaymentsCountOnlyTheirSettlements) {
  const TimeRange year = yearRange(2026y);
  BookDoc corp;
  corp.id = "doc-1";
  corp.kind = BookDocKind::payment;
  corp.steps = {DocStep{"corp-approve", DocStepType::approve, {}}};
  corp.txId = "tx-settle";
  std::vector<Tx> txs{entry("tx-settle", TxType::expense, 4000, local(2026y / May / 1d, 9)),
                      entry("tx-fee", TxType::expense, 10, local(2026y / May / 1d, 9)),
                      entry("tx-old", TxType::expense, 99, local(2025y / May / 1d, 9))};
  for (Tx& tx : txs) tx.docId = "doc-1";
  txs[2].id = "tx-settle";  // the same settlement id a year earlier stays outside the range

  // Without corporate documents the switch decides between no figure and a figure of 0. A
  // corporate document gives a figure even when the switch is off.
  EXPECT_EQ(corpPaymentCents({}, refs(txs), false, year), std::nullopt);
  EXPECT_EQ(corpPaymentCents({}, refs(txs), true, year), 0);
  EXPECT_EQ(corpPaymentCents({corp}, refs(txs), false, year), 4000);
}

}  // namespace
}  // namespace voma
