// What a ledger row shows: titles and fallbacks, the line under it, and the
// amounts by the rules of the whole book and of one account.
#include <gtest/gtest.h>

#include "domain/ledger/tests/ledger_test_facts.h"
#include "features/ledger/tx_row_view.h"

namespace voma::tests {
namespace {

// Rows are built from a small set of facts without any app state: one account in the base currency
// CNY, one in USD, one category and one member label.
class TxRowViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    facts.addAccount("cash", "CNY");
    facts.addAccount("usd", "USD");
    facts.addCategory("food", "Food");
    facts.labels = {{"me", "Anna"}};
  }
  // Without a page the row follows the rules of the whole book, with one those of that account's
  // ledger. The balance after the entry is passed in, not computed, and shows only when
  // seesBalance is true.
  TxRowView view(const Tx& tx, const Account* page = nullptr, std::optional<std::int64_t> after = std::nullopt,
                 bool seesBalance = true) {
    const TxRowContext context{facts, lookupAppLocalizations("en"), QStringLiteral("CNY"), page, after, seesBalance};
    return txRowView(tx, context);
  }
  TestFacts facts;
};

TEST_F(TxRowViewTest, SignedBaseAmountsInTheBaseCurrency) {
  Tx expense = tx("t1", TxType::expense, 1250, "cash", {});
  expense.categoryId = "food";
  expense.memberId = "me";
  // The Windows line break, the empty line and the trailing space check that the note is joined
  // into one line with single spaces and trimmed at the end.
  expense.note = "first line\r\n\nsecond line ";
  const TxRowView row = view(expense);
  EXPECT_EQ(row.amount, "-12.50");
  EXPECT_EQ(row.amountKind, "expense");
  EXPECT_EQ(row.title, "Food");
  EXPECT_EQ(row.parts, "cash(CNY) · Anna");
  EXPECT_EQ(row.note, "first line second line");
  EXPECT_EQ(view(tx("t2", TxType::income, 1250, "cash", {})).amount, "+12.50");
  EXPECT_EQ(view(tx("t3", TxType::income, 1250, "cash", {})).title, "Category") << "no category";
}

TEST_F(TxRowViewTest, AForeignEntryInTheWholeBookShowsItsCodeAndTheBaseWorth) {
  Tx usd = tx("t1", TxType::expense, 1000, "usd", {}, "USD");
  // 1000 cents in USD are worth 7000 in the base currency, so the row shows -10.00 with its code
  // and -70.00 as the approximate worth, both signed.
  usd.baseCents = 7000;
  const TxRowView whole = view(usd);
  EXPECT_EQ(whole.amountCode, "USD");
  EXPECT_EQ(whole.amount, "-10.00");
  EXPECT_EQ(whole.approx, "≈ CNY -70.00");

  Tx income = tx("t2", TxType::income, 1000, "usd", {}, "USD");
  // On the page of the USD account the code would only repeat the account's currency, so it is
  // left out, and 51000 cents become the balance 510.00.
  const TxRowView inAccount = view(income, facts.account(std::string("usd")), 51000);
  EXPECT_EQ(inAccount.amountCode, "");
  EXPECT_EQ(inAccount.amount, "+10.00");
  EXPECT_EQ(inAccount.balance, "510.00");
  EXPECT_EQ(view(income, facts.account(std::string("usd")), 51000, false).balance, "")
      << "a member without the balance right";
}

TEST_F(TxRowViewTest, TransfersNameBothSidesOrAHiddenOne) {
  Tx transfer = tx("t1", TxType::transfer, 700, "cash", {});
  // No account "gone" is among the facts. The row must name it as hidden by that alone, since
  // hiddenCounterparty is false.
  transfer.toAccountId = "gone";
  transfer.hiddenCounterparty = false;
  TxRowView row = view(transfer);
  EXPECT_TRUE(row.transfer);
  EXPECT_EQ(row.transferFrom, "cash(CNY)");
  EXPECT_EQ(row.transferTo, "Hidden account");
  EXPECT_EQ(row.iconKey, "transfer");
  EXPECT_EQ(row.amount, "7.00") << "transfers carry no sign";
  EXPECT_EQ(row.parts, "") << "no account part for a transfer";
}

}  // namespace
}  // namespace voma::tests
