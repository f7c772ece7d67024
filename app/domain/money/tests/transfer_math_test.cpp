/*
 * Exercises the account and transfer arithmetic with small transactions built by three helpers.
 * The cases go from what a single transfer brings in, through its effect on one account and whole
 * balances, to its base-currency worth and the amounts a ledger row shows. Expected values are
 * minor units, so USD and CNY figures have two decimals and BTC figures have eight.
 */
#include <gtest/gtest.h>

#include <limits>

#include "domain/money/transfer_math.h"

namespace voma {
namespace {

// Takes the strings by value and moves them in, so a test can pass literals. Fields not set here
// keep the defaults of Account.
Account account(std::string id, std::string currency, AccountType type = AccountType::cash, std::int64_t opening = 0) {
  Account a;
  a.id = std::move(id);
  a.currency = std::move(currency);
  a.type = type;
  a.openingCents = opening;
  return a;
}

Tx entry(TxType type, std::int64_t amount, std::string currency, std::string accountId) {
  Tx tx;
  tx.type = type;
  tx.amountCents = amount;
  tx.currency = std::move(currency);
  tx.accountId = std::move(accountId);
  return tx;
}

// Builds on entry(), whose account becomes the source. Without toAmount the to-amount stays unset,
// which is what makes the code under test derive the incoming amount itself.
Tx transfer(std::int64_t amount, std::string currency, std::string from, std::string to,
            std::optional<std::int64_t> toAmount = std::nullopt) {
  Tx tx = entry(TxType::transfer, amount, std::move(currency), std::move(from));
  tx.toAccountId = std::move(to);
  tx.toAmountCents = toAmount;
  return tx;
}

TEST(TransferMath, IncomingAmountRescalesWithoutARate) {
  // 1000 cents are 10 USD, and 10 whole units with eight decimals are 1000000000. No exchange rate
  // is involved.
  EXPECT_EQ(transferIncomingCents(transfer(1000, "USD", "a", "b"), "BTC"), 1000000000);
  // 0.00000001 at two decimals is far below half a cent, so it rounds to nothing.
  EXPECT_EQ(transferIncomingCents(transfer(1, "BTC", "a", "b"), "USD"), 0);
  EXPECT_EQ(transferIncomingCents(transfer(1500000, "ETH", "a", "b"), "usd"), 2);  // 1.5 rounds away from zero
  // A stated to-amount wins over rescaling, whatever the currencies.
  EXPECT_EQ(transferIncomingCents(transfer(1000, "USD", "a", "b", 700), "BTC"), 700);
  EXPECT_EQ(transferIncomingCents(transfer(1000, "USD", "a", "b"), std::nullopt), 1000);
  EXPECT_EQ(transferIncomingCents(transfer(1000, "USD", "a", "b"), "EUR"), 1000);
  // Multiplying the largest value by 1000000 leaves the 64-bit range, so the result stops at the
  // limit.
  EXPECT_EQ(transferIncomingCents(transfer(std::numeric_limits<std::int64_t>::max(), "USD", "a", "b"), "BTC"),
            std::numeric_limits<std::int64_t>::max());
}

TEST(TransferMath, CreditAndCashAccountsAfterATransfer) {
  const std::vector<Tx> txs{entry(TxType::expense, 100, "CNY", "acc"), transfer(30, "CNY", "other", "acc"),
                            entry(TxType::expense, 999, "CNY", "elsewhere")};
  // The expense moves -100 and the incoming transfer +30, a sum of -70. A credit account negates
  // each effect and so owes 70; the entry on "elsewhere" adds nothing.
  EXPECT_EQ(accountBalanceFrom(account("acc", "CNY", AccountType::credit), txs), 70);
  // The opening amount is not negated: 5 + 100 - 30 = 75.
  EXPECT_EQ(accountBalanceFrom(account("acc", "CNY", AccountType::liability, 5), txs), 75);
  EXPECT_EQ(accountBalanceFrom(account("acc", "CNY", AccountType::cash), txs), -70);
  EXPECT_EQ(accountBalanceFrom(account("other", "CNY", AccountType::cash, 100), txs), 70);
}

TEST(TransferMath, TransferBetweenTwoAndEightDecimals) {
  const Account usd = account("usd", "USD", AccountType::cash, 5000);
  const Account btc = account("btc", "BTC");
  const std::vector<Tx> txs{transfer(1000, "USD", "usd", "btc"), transfer(250000000, "BTC", "btc", "usd")};
  // 250000000 units are 2.5 BTC, which come in as 2.50 USD or 250 cents, because only the decimals
  // are converted.
  EXPECT_EQ(accountBalanceFrom(usd, txs), 5000 - 1000 + 250);
  EXPECT_EQ(accountBalanceFrom(btc, txs), 1000000000 - 250000000);
}

TEST(TransferMath, EffectsOnOneAccount) {
  const Account usd = account("a", "USD");
  // An expense in a currency the account does not keep leaves it untouched.
  EXPECT_EQ(cashAccountDelta(usd, entry(TxType::expense, 100, "EUR", "a")), 0);
  // "usdt" and "USD" count as the same ledger currency, so this one is applied.
  EXPECT_EQ(cashAccountDelta(usd, entry(TxType::expense, 100, "usdt", "a")), -100);
  EXPECT_EQ(cashAccountDelta(usd, entry(TxType::income, 100, "USD", "a")), 100);
  EXPECT_EQ(cashAccountDelta(usd, transfer(40, "USD", "a", "a")), 40);  // only incoming
  EXPECT_EQ(cashAccountDelta(usd, transfer(40, "EUR", "a", "b")), -40);  // no currency test for transfers
  // The sum stays at the 64-bit maximum instead of wrapping to a negative balance.
  EXPECT_EQ(accountBalanceFrom(account("a", "USD", AccountType::cash, std::numeric_limits<std::int64_t>::max()),
                               {entry(TxType::income, 5, "USD", "a")}),
            std::numeric_limits<std::int64_t>::max());
}

// The converter counts its calls, so the test also proves that the shortcuts for a base-currency
// side never reach it. Its factor of 7 makes a converted result easy to tell from an amount passed
// through.
TEST(TransferMath, BaseCentsOfATransfer) {
  int conversions = 0;
  const BaseCentsConverter convert = [&](std::int64_t amount, std::string_view) {
    ++conversions;
    return amount * 7;
  };
  EXPECT_EQ(transferBaseCents(100, "CNY", convert, "USD", 650, "CNY"), 650);
  EXPECT_EQ(transferBaseCents(100, "CNY", convert, "CNY", 650, "CNY"), 650);
  EXPECT_EQ(transferBaseCents(100, "CNY", convert, "CNY", std::nullopt, "USD"), 100);
  EXPECT_EQ(transferBaseCents(100, "CNY", convert, "USD", std::nullopt, "CNY"), 700);  // falls through
  EXPECT_EQ(transferBaseCents(100, "CNY", convert, "cny", std::nullopt, std::nullopt), 700);  // exact codes
  // Two of the five calls above convert: the one without a to-amount and the one whose lower-case
  // code does not match the base.
  EXPECT_EQ(conversions, 2);
}

TEST(TransferMath, RowAmounts) {
  Tx toUsd = transfer(5000, "CNY", "cny", "usd", 700);
  toUsd.baseCents = 5000;
  Tx plain = transfer(5000, "CNY", "cny", "eur");
  // Differs from the 5000 in amountCents on purpose, so the row that expects 4990 shows which
  // field was read.
  plain.baseCents = 4990;
  const Tx fromUsd = transfer(700, "USD", "usd", "cny", 5000);
  // Listed below with no target currency, as for a target account whose currency is not known to
  // the caller.
  const Tx hidden = transfer(300, "USD", "usd", "x");

  using R = TransferRowAmount;
  // Each row holds its transaction by reference, so the transactions above must outlive this
  // table. The values in R follow the field order of the struct: cents, secondary cents, secondary
  // currency, currency.
  const struct {
    const char* what;
    std::string_view from;
    std::optional<std::string_view> to;
    const Tx& tx;
    std::optional<std::string_view> accountId;
    R expected;
  } cases[] = {
      {"book list, base to USD", "CNY", "USD", toUsd, std::nullopt, R{5000, 700, "USD", "CNY"}},
      {"under the USD account", "CNY", "USD", toUsd, "usd", R{700, std::nullopt, std::nullopt, "USD"}},
      {"under the source", "CNY", "USD", toUsd, "cny", R{5000, std::nullopt, std::nullopt, "CNY"}},
      {"book list, USD into base", "USD", "CNY", fromUsd, std::nullopt, R{5000, 700, "USD", "CNY"}},
      {"book list, base without to-amount", "CNY", "EUR", plain, std::nullopt,
       R{4990, std::nullopt, std::nullopt, "CNY"}},
      {"book list, neither side base", "USD", "EUR", hidden, std::nullopt, R{300, std::nullopt, std::nullopt, "USD"}},
      {"hidden target under it", "USD", std::nullopt, hidden, "x", R{300, std::nullopt, std::nullopt, "USD"}},
      {"hidden target with to-amount", "CNY", std::nullopt, toUsd, "usd", R{700, std::nullopt, std::nullopt, "CNY"}},
  };
  for (const auto& c : cases) {
    // The base currency is CNY throughout; a row without an account id stands for the whole book's
    // list.
    EXPECT_EQ(transferRowAmount("CNY", c.from, c.to, c.tx, c.accountId), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace voma
