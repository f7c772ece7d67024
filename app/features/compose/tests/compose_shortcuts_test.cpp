// Entry shortcuts: the detail line of a card, saving the form as a shortcut and
// filling the form from one.
#include <gtest/gtest.h>

#include "features/compose/compose_sheet.h"
#include "features/compose/shortcut_line.h"
#include "features/shell/tests/real_window_fixture.h"
#include "l10n/app_localizations.h"
#include "state/tests/ledger_fixture.h"
#include "state/user_choices.h"

namespace voma::tests {
namespace {

// Checks entry shortcuts at two levels. The function behind a card's detail line is run over a
// table of inputs, and a ComposeSheet is then driven through its own methods, with no page or
// clicks. The shortcuts live in the state's user choices, so a sheet can read back what another
// sheet saved or what a test added there directly. Changes to the choices have to finish before
// they are read, which is why the tests run them to their end first.
TEST(ShortcutLine, KeepsTheKnownPartsTwoBlanksApart) {
  const AppLocalizations& en = lookupAppLocalizations(QStringLiteral("en"));
  struct Case {
    TxType type;
    QString category, from, to;
    ShortcutLine expected;
  };
  // An empty category or account is left out together with its blanks, so an income with only Card
  // reads "Income  Card". A transfer keeps its accounts out of the text and hands them over as
  // separate fields, and it drops the category even when one is given.
  const Case cases[] = {
      {TxType::expense, "Food", "Cash", "", {"Expense  Food  Cash"}},
      {TxType::income, "", "Card", "", {"Income  Card"}},
      {TxType::expense, "", "", "", {"Expense"}},
      {TxType::transfer, "", "Cash", "", {"Transfer", true, "Cash", ""}},
      {TxType::transfer, "Food", "Cash", "Card", {"Transfer", true, "Cash", "Card"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortcutLine(c.type, c.category, c.from, c.to, en), c.expected) << c.expected.text.toStdString();
  }
}

class ComposeShortcutsTest : public RealWindowFixture<LedgerFixture> {
 protected:
  // Each test calls this before it opens the sheet. The categories are replaced by one parent and
  // one leaf beneath it, so a new expense starts on Food without a pick.
  AppState& book() {
    AppState& s = withBook();
    asOwner();
    Category parent;
    parent.id = "c-life";
    parent.bookId = "b1";
    parent.isParent = true;
    Category food;
    food.id = "c-food";
    food.bookId = "b1";
    food.name = "Food";
    food.parentId = "c-life";
    s.categories = {parent, food};
    sheet.setState(&s);
    QObject::connect(&sheet, &ComposeSheet::notice,
                     [this](const QString& text, const QString&, int) { notices.push_back(text.toStdString()); });
    return s;
  }

  ComposeSheet sheet;
  std::vector<std::string> notices;
};

TEST_F(ComposeShortcutsTest, ASavedShortcutFillsALaterFormAndKeepsItsAmount) {
  AppState& s = book();
  // The shortcut's id is made from the clock's milliseconds, so a pinned time makes it
  // predictable: sc-1760000000123.
  Clock::pin(Clock::fromMillis(1'760'000'000'123));
  sheet.open();
  sheet.openPicker(2);
  sheet.pick("a-usd");
  sheet.setNote("  lunch  ");
  EXPECT_EQ(sheet.proposedShortcutName(), "Food");
  runToEnd(sheet.storeShortcut(QStringLiteral("Lunch")));
  EXPECT_EQ(notices.back(), "Saved as a shortcut");
  ASSERT_EQ(s.choices().shortcutsOf("b1").size(), 1u);
  const ComposeShortcut saved = s.choices().shortcutsOf("b1").front();
  EXPECT_EQ(saved.id, "sc-1760000000123");
  EXPECT_EQ(saved.amountCents, 0);
  EXPECT_EQ(saved.note, "lunch");
  const QVariantMap row = sheet.shortcutRows().at(0).toMap();
  EXPECT_EQ(row.value("name"), "Lunch");
  EXPECT_EQ(row.value("detail"), "Expense  Food  a-usd");

  ComposeSheet later;
  later.setState(&s);
  later.open();
  // The second form starts with another type and an amount of its own, so the checks show what the
  // shortcut overwrites and what it leaves alone.
  later.setType(1);
  later.setAmountExpr("25");
  later.showShortcutList();
  EXPECT_TRUE(later.showShortcuts());
  later.applyShortcut(QString::fromStdString(saved.id));
  EXPECT_FALSE(later.showShortcuts());
  EXPECT_EQ(later.type(), TxType::expense);
  EXPECT_EQ(later.accountId(), "a-usd");
  EXPECT_EQ(later.categoryId(), "c-food");
  EXPECT_EQ(later.note(), "lunch");
  EXPECT_EQ(later.amountExpr(), "25") << "a shortcut carries no amount";
  later.pressKey("7");
  EXPECT_EQ(later.amountExpr(), "7") << "the first key replaces the amount";
  // The pin is static and would otherwise stay in force for the tests that follow.
  Clock::pin(std::nullopt);
}

TEST_F(ComposeShortcutsTest, AppliedCategoriesMustStillBeLeavesOfTheType) {
  AppState& s = book();
  ComposeShortcut income;
  income.id = "sc-1";
  income.bookId = "b1";
  income.type = TxType::income;
  income.categoryId = "c-food";  // an expense category
  income.accountId = "gone";
  runToEnd(s.choices().addComposeShortcut(income));
  sheet.open();
  sheet.applyShortcut("sc-1");
  EXPECT_EQ(sheet.type(), TxType::income);
  // The form refuses the category because it is no income leaf, while the card's detail line still
  // names it.
  EXPECT_EQ(sheet.categoryId(), "");
  EXPECT_EQ(sheet.accountId(), "gone") << "the ids are set as saved";
  EXPECT_EQ(sheet.shortcutRows().at(0).toMap().value("detail"), "Income  Food") << "the unknown account is left out";
}

TEST_F(ComposeShortcutsTest, ATransferProposesItsTypeAndAnUnnamedExpenseQuick) {
  book();
  sheet.open();
  sheet.setType(2);
  EXPECT_EQ(sheet.proposedShortcutName(), "Transfer");
  sheet.setType(0);
  sheet.openPicker(1);
  // An empty id clears the category, which leaves an expense nothing to be named after.
  sheet.pick("");
  EXPECT_EQ(sheet.proposedShortcutName(), "Quick");
}

TEST_F(ComposeShortcutsTest, RemovingAShortcutAsksNothing) {
  AppState& s = book();
  ComposeShortcut one;
  one.id = "sc-1";
  one.bookId = "b1";
  runToEnd(s.choices().addComposeShortcut(one));
  sheet.open();
  sheet.removeShortcut("sc-1");
  // The removal's result is not awaited, so pending work is let through before the shortcuts are
  // read.
  flush();
  EXPECT_TRUE(s.choices().shortcutsOf("b1").empty());
}

}  // namespace
}  // namespace voma::tests
