/*
 * Checks the per-type account totals and the merchant group sum on hand-written balances, and
 * compares the type totals with netWorthBase where both should agree. Balances are passed in as a
 * map, so no entries are needed. The main contrast is in the sign: type totals subtract debts,
 * while group sums take balances as they stand.
 */
#include <gtest/gtest.h>

#include "domain/figures/account_totals.h"
#include "domain/figures/figures.h"

namespace voma {
namespace {

// The opening amount is not set, since each test supplies the balances in its own map.
Account accountOf(std::string id, AccountType type, std::string currency, bool hidden = false) {
  Account account;
  account.id = std::move(id);
  account.bookId = "b1";
  account.type = type;
  account.currency = std::move(currency);
  account.hidden = hidden;
  return account;
}

// Rates are units per US dollar, so one dollar is worth seven yuan and 100 US cents convert to 700
// base units.
BookFx usdAtSeven() {
  BookFx fx;
  fx.manualPerUsd = {{"USD", 1.0}, {"CNY", 7.0}};
  return fx;
}

// The accounts are listed out of order on purpose: the result must come back as cash, credit,
// liability, receivable.
TEST(AccountTotals, DebtsSubtractAndHiddenAccountsCount) {
  const std::vector<Account> accounts{accountOf("card", AccountType::credit, "CNY"),
                                      accountOf("cash", AccountType::cash, "CNY", true),
                                      accountOf("owe", AccountType::liability, "CNY"),
                                      accountOf("lent", AccountType::receivable, "CNY")};
  const std::map<std::string, std::int64_t> balances{{"card", 10000}, {"cash", 30000}, {"owe", 500}, {"lent", 700}};
  const std::vector<TypeTotal> totals = accountTypeTotals(accounts, balances, "CNY", usdAtSeven());
  // Stops the test on a wrong size, because the loop indexes the expected array by the same
  // position.
  ASSERT_EQ(totals.size(), 4u);
  const std::pair<AccountType, std::int64_t> expected[] = {{AccountType::cash, 30000},
                                                           {AccountType::credit, -10000},
                                                           {AccountType::liability, -500},
                                                           {AccountType::receivable, 700}};
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < totals.size(); ++i) {
    EXPECT_EQ(totals[i].type, expected[i].first) << i;
    EXPECT_EQ(totals[i].baseTotal, expected[i].second) << i;
    EXPECT_EQ(totals[i].currencies, (std::vector<CurrencyTotal>{{"CNY", expected[i].second}})) << i;
    EXPECT_FALSE(totals[i].approximate) << i;
    sum += *totals[i].baseTotal;
  }
  // 30000 - 10000 - 500 + 700 = 20200, with the hidden cash account included; net worth must reach
  // the same figure.
  EXPECT_EQ(sum, 20200);
  EXPECT_EQ(netWorthBase(accounts, balances, "CNY", usdAtSeven()), sum);
}

// Both dollar accounts merge into one currency entry of 1050, and the zero euro balance still gets
// its own entry.
TEST(AccountTotals, ForeignCurrenciesComeAfterTheBaseInCodeOrder) {
  const std::vector<Account> accounts{accountOf("usd", AccountType::debit, "USD"),
                                      accountOf("eur", AccountType::debit, "EUR"),
                                      accountOf("cny", AccountType::debit, "CNY"),
                                      accountOf("usd2", AccountType::debit, "USD")};
  const std::map<std::string, std::int64_t> balances{{"usd", 1000}, {"eur", 0}, {"cny", 500}, {"usd2", 50}};
  const std::vector<TypeTotal> totals = accountTypeTotals(accounts, balances, "CNY", usdAtSeven());
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_EQ(totals[0].currencies, (std::vector<CurrencyTotal>{{"CNY", 500}, {"EUR", 0}, {"USD", 1050}}));
  // Conversion alone makes a total approximate; in the all-yuan test above the flag stays false.
  EXPECT_TRUE(totals[0].approximate);
  // The yuan stand as they are, and 1000 and 50 US cents become 7000 and 350, 7850 in all.
  EXPECT_EQ(totals[0].baseTotal, 500 + 7000 + 350);
}

TEST(AccountTotals, AnAccountWithoutRateKeepsItsCurrencySumButNoBaseTotal) {
  const std::vector<Account> accounts{accountOf("kpw", AccountType::invest, "KPW"),
                                      accountOf("cash", AccountType::cash, "CNY")};
  const std::map<std::string, std::int64_t> balances{{"kpw", 90000}, {"cash", 100}};
  // The empty rates leave the yuan account unaffected, as it is already in the base currency.
  const std::vector<TypeTotal> totals = accountTypeTotals(accounts, balances, "CNY", {});
  ASSERT_EQ(totals.size(), 2u);
  EXPECT_EQ(totals[1].type, AccountType::invest);
  EXPECT_EQ(totals[1].baseTotal, std::nullopt);
  EXPECT_TRUE(totals[1].approximate);
  EXPECT_EQ(totals[1].currencies, (std::vector<CurrencyTotal>{{"KPW", 90000}}));
  // Net worth leaves the unconvertible account out and still gives a number, where the type total
  // gives none.
  EXPECT_EQ(netWorthBase(accounts, balances, "CNY", {}), 100);
}

TEST(AccountTotals, GroupSumAddsBalancesAsTheyStand) {
  const Account owe = accountOf("owe", AccountType::liability, "CNY");
  const Account usd = accountOf("usd", AccountType::liability, "USD");
  const Account kpw = accountOf("kpw", AccountType::liability, "KPW");
  const std::map<std::string, std::int64_t> balances{{"owe", 300}, {"usd", 100}, {"kpw", 5}};
  // With two accounts, 300 + 100 × 7 = 1000. An account without a rate is left out but marks the
  // sum approximate; if nothing converts there is no sum. An empty group has no sum either, yet is
  // not approximate.
  const struct {
    std::vector<Account> accounts;
    std::optional<std::int64_t> units;
    bool approximate;
  } cases[] = {
      {{owe}, 300, false},
      {{owe, usd}, 1000, true},
      {{owe, kpw}, 300, true},
      {{kpw}, std::nullopt, true},
      {{}, std::nullopt, false},
  };
  for (const auto& row : cases) {
    const GroupSum sum = merchantGroupSum(row.accounts, balances, "CNY", usdAtSeven());
    EXPECT_EQ(sum.units, row.units) << row.accounts.size();
    EXPECT_EQ(sum.approximate, row.approximate) << row.accounts.size();
  }
}

}  // namespace
}  // namespace voma
