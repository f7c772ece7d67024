// The detail page's rules: account lines in the receiving view and elsewhere,
// the category path, and notes that read as a table.
#include <gtest/gtest.h>

#include "domain/ledger/tests/ledger_test_facts.h"
#include "domain/ledger/tx_detail_rules.h"

namespace voma::tests {
namespace {

using Grid = std::vector<std::vector<std::string>>;

// The shared transfer pays 700 from A in CNY and arrives as 100 on B in USD, so the two amounts
// can never be mistaken for each other. GoogleTest builds a new fixture for each test, so changes
// to it do not carry over.
class TxDetailRules : public ::testing::Test {
 protected:
  void SetUp() override {
    facts.addAccount("A");
    facts.addAccount("B", "USD");
    transfer = tx("t1", TxType::transfer, 700, "A", {});
    transfer.toAccountId = "B";
    transfer.toAmountCents = 100;
  }
  TestFacts facts;
  Tx transfer;
};

TEST_F(TxDetailRules, TheReceivingAccountsLedgerPutsItsLineFirst) {
  const auto lines = detailAccountLines(transfer, std::string("B"), true, facts);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].accountId, "B");
  EXPECT_EQ(lines[0].amount, 100) << "what it received";
  EXPECT_EQ(lines[0].currency, "USD");
  EXPECT_EQ(lines[1].accountId, "A");
  EXPECT_EQ(lines[1].amount, std::nullopt) << "the paying line has no amount there";

  // Opened from nowhere, the paying line comes first and both amounts show, because the currencies
  // differ. Without a locate action no line can be tapped.
  const auto elsewhere = detailAccountLines(transfer, std::nullopt, false, facts);
  EXPECT_EQ(elsewhere[0].accountId, "A");
  EXPECT_EQ(elsewhere[0].amount, 700);
  EXPECT_FALSE(elsewhere[0].signedAmount) << "transfers carry no sign";
  EXPECT_EQ(elsewhere[1].amount, 100);
  EXPECT_FALSE(elsewhere[1].tappable);
}

// The page is opened from B just as in the receiving view, so only the hidden flag can explain why
// A still comes first.
TEST_F(TxDetailRules, AHiddenCounterpartyIsNeverShownNorTapped) {
  transfer.hiddenCounterparty = true;
  const auto lines = detailAccountLines(transfer, std::string("B"), true, facts);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].accountId, "A") << "the receiving view never applies";
  EXPECT_TRUE(lines[1].hidden);
  EXPECT_FALSE(lines[1].tappable);
  EXPECT_TRUE(lines[0].tappable);
}

// A and C are both in CNY and the amounts match, so repeating 500 on the second line would add
// nothing. The expense then shows the opposite case, a single line with a sign: 250 is stored and
// -250 shown.
TEST_F(TxDetailRules, SameCurrencyEqualAmountsShowOnThePayingLineOnly) {
  facts.addAccount("C");
  Tx same = tx("t2", TxType::transfer, 500, "A", {});
  same.toAccountId = "C";
  same.toAmountCents = 500;
  EXPECT_EQ(detailAccountLines(same, std::nullopt, false, facts)[1].amount, std::nullopt);
  Tx expense = tx("t3", TxType::expense, 250, "gone", {});
  const auto lines = detailAccountLines(expense, std::nullopt, false, facts);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].amount, -250);
  EXPECT_TRUE(lines[0].signedAmount);
  EXPECT_EQ(lines[0].iconKey, "wallet") << "an account not found";
  EXPECT_TRUE(lines[0].title.empty());
}

// The parent of taxi has no record, so its path is the bare name, the same form as for a category
// without a parent.
TEST_F(TxDetailRules, CategoryPathJoinsAnExistingParent) {
  facts.addCategory("food", "Food");
  facts.addCategory("lunch", "Lunch", "food");
  facts.addCategory("taxi", "Taxi", "gone");
  EXPECT_EQ(categoryPath(facts.category(std::string("lunch")), facts), "Food-Lunch");
  EXPECT_EQ(categoryPath(facts.category(std::string("taxi")), facts), "Taxi");
  EXPECT_EQ(categoryPath(facts.category(std::string("food")), facts), "Food");
  EXPECT_EQ(categoryPath(nullptr, facts), "");
}

// The rows cover padding of short lines, a carriage return before the line break, blank lines
// dropped at the end but kept in the middle, and a lone tab, which makes one row of two empty
// cells.
TEST(NoteGrid, TabsMakeATableOfAtLeastTwoColumns) {
  struct Case {
    const char* note;
    std::optional<Grid> grid;
  };
  const Case cases[] = {
      {"a\tb\nc", Grid{{"a", "b"}, {"c", ""}}},
      {"a\tb\r\nc\n\n\n", Grid{{"a", "b"}, {"c", ""}}},
      {"a\tb\n\nc\td\te", Grid{{"a", "b", ""}, {"", "", ""}, {"c", "d", "e"}}},
      {"\t", Grid{{"", ""}}},
      {"plain note\nsecond", std::nullopt},
      {"\n\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(noteGrid(c.note), c.grid);
  }
}

}  // namespace
}  // namespace voma::tests
