// A new account as a user makes it: from the shell's accounts destination through
// the type list and the form, then picked in the entry sheet and posted from;
// a merchant and an icon picked on their own pages.
#include "features/accounts/accounts_page_model.h"
#include "features/book/tests/book_page_fixture.h"
#include "state/ledger/book_ledger.h"

namespace voma::tests {
namespace {

// Takes a new account through the running window from an empty book: open the accounts page, pick
// a type, fill in the form, save, then read the stored record and what the page shows. The steps
// of a test build on each other, since the account saved early on is the one the entry sheet later
// offers and posts from. Pages slide and saves land after the click, so a settle or a polled
// condition stands between an action and the check that depends on it.
class AccountsWindowTest : public BookPageFixture {
 protected:
  void typeText(const char* field, const char* text) { type(find(field), QString::fromUtf8(text)); }
  // An ASSERT can't be used in a function that returns a value, so a missing row or balance is
  // recorded with EXPECT and 0 is returned. The null checks let the test run on to its other
  // checks instead of crashing.
  double balanceOf(const std::string& id) {
    QQuickItem* row = find(QString::fromStdString("accountRow_" + id));
    EXPECT_TRUE(row);
    QQuickItem* balance = row ? findVisibleIn(row, "accountBalance") : nullptr;
    EXPECT_TRUE(balance);
    return balance ? balance->property("cents").toDouble() : 0;
  }
};

TEST_F(AccountsWindowTest, AUsdAccountMadeOnThePageIsPickedAndPostedFrom) {
  // The category is stored up front, as the entry sheet further down has to offer one for the
  // expense.
  const std::string food = *resultOf(s().setup().addCategory(0xffc45c4a, "food", "Food", TxType::expense));
  ASSERT_NO_FATAL_FAILURE(show());
  // Ctrl+4 is the shell's shortcut to the accounts page, so this also covers the way in from the
  // shell.
  QTest::keyClick(&view, Qt::Key_4, Qt::ControlModifier);
  ASSERT_TRUE(find("accountsPage"));
  EXPECT_EQ(find("accountsEmpty")->property("text").toString(),
            QStringLiteral("No accounts yet. Use the plus at the top. You can't record an entry without one."));
  EXPECT_FALSE(findVisibleIn(view.contentItem(), "accountsManageButton"));
  // The figure for the empty book is kept, to show later that the new account moved it.
  const QString emptyWorth = find("netWorthFigure")->property("text").toString();
  EXPECT_EQ(emptyWorth, QStringLiteral("0.00"));

  // The type list, the form, and the currency picker.
  click(find("newAccountButton"));
  click(find("account-type-debit"));
  ASSERT_TRUE(find("accountEditPage"));
  settle(100);
  EXPECT_TRUE(find("currencyRow")) << "the book's currency shows once drawn";
  typeText("account-name", "Dollars");
  // The comma groups thousands and the point marks the decimals, so this is stored as 100050
  // cents.
  typeText("account-opening", "1,000.50");
  click(find("currencyRow"));
  ASSERT_TRUE(find("currencyPickPage"));
  find("currencySearch")->setProperty("text", "USD");
  settle(200);
  click(find("currency-USD"));
  settle(200);
  click(find("saveAccount"));
  settle(400);
  const std::vector<Account> accounts = s().accountsOf(bookId);
  ASSERT_EQ(accounts.size(), 1u);
  const Account dollars = accounts.front();
  EXPECT_EQ(dollars.name, "Dollars");
  EXPECT_EQ(dollars.currency, "USD");
  EXPECT_EQ(dollars.openingCents, 100050);
  EXPECT_EQ(dollars.type, AccountType::debit);
  EXPECT_FALSE(find("accountTypePage", 200)) << "the type list closes with the form";
  EXPECT_EQ(balanceOf(dollars.id), 100050);
  // From here on the net worth is only checked for having changed: the account is in dollars, and
  // this test sets no exchange rate to work out an exact figure from.
  const QString worthBefore = find("netWorthFigure")->property("text").toString();
  EXPECT_NE(worthBefore, emptyWorth);

  // The entry sheet offers it; an expense of 12 is posted from it.
  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(find("composePage"));
  settle(300);
  // This `accountRow` is the account field of the entry sheet; the rows of the accounts page carry
  // an id after the name, as in `balanceOf`.
  click(find("accountRow"));
  click(find(QString::fromStdString("pickTile_" + dollars.id)));
  click(find("categoryRow"));
  click(find(QString::fromStdString("pickTile_" + food)));
  // The digits go to the window as key presses, with no field named. They make 12 whole units,
  // stored as 1200 cents.
  for (const char c : std::string("12")) QTest::keyClick(&view, c);
  click(find("composeDone"));
  settle(400);
  const std::vector<Tx> posted = s().ledger().bookTx(bookId);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].accountId, dollars.id);
  EXPECT_EQ(posted[0].amountCents, 1200);
  settle(300);
  // 100050 - 1200 = 98850: the page works the balance out from the opening amount and the posted
  // entry, without being opened again.
  EXPECT_EQ(balanceOf(dollars.id), 100050 - 1200);
  EXPECT_NE(find("netWorthFigure")->property("text").toString(), worthBefore);

  // The picker's add button opens the new-account list.
  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(find("composePage"));
  settle(300);
  click(find("accountRow"));
  click(find("pickAdd"));
  EXPECT_TRUE(find("accountTypePage"));
}

// Keys the field cannot use stay as typed: "5/0" is neither dropped to 50 nor
// stored; the field says why.
class OpeningFieldWindowTest : public AccountsWindowTest, public ::testing::WithParamInterface<int> {};

// The parameter is the width of the window. The page is opened through the navigator and not by
// shortcut, so the same steps serve both widths.
TEST_P(OpeningFieldWindowTest, AnOpeningBalanceThatDoesNotReadStaysAsTypedAndIsRefused) {
  ASSERT_NO_FATAL_FAILURE(show(GetParam()));
  run(QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent("
                     "'qrc:/Voma/features/accounts/AccountsPage.qml'), { canGoBack: true })"));
  click(find("newAccountButton"));
  click(find("account-type-cash"));
  ASSERT_TRUE(find("accountEditPage"));
  settle(100);
  typeText("account-name", "Jar");
  // Checked before anything is typed, so the notice that appears later can only come from "5/0".
  EXPECT_FALSE(find("account-opening-fault", 100)) << "an empty balance is a zero balance";
  typeText("account-opening", "5/0");
  EXPECT_EQ(find("account-opening")->property("text").toString(), "5/0");
  QQuickItem* fault = find("account-opening-fault");
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->property("text").toString(),
            QStringLiteral("Can't read this number: use digits with one decimal point or comma"));
  click(find("saveAccount"));
  settle(300);
  // The refused save leaves the book empty, and the form moves the focus to the opening field so
  // that the text can be corrected at once.
  EXPECT_TRUE(s().accountsOf(bookId).empty());
  EXPECT_TRUE(find("accountEditPage")) << "the form stays open with what was typed";
  EXPECT_TRUE(find("account-opening")->hasActiveFocus());
}

// Runs the test once at 420 and once at 1280, a narrow and a wide window.
INSTANTIATE_TEST_SUITE_P(Widths, OpeningFieldWindowTest, ::testing::Values(420, 1280));

// A platform account: its merchant chosen on the merchant page names it, and an
// icon tapped in the icon sheet replaces the merchant's.
TEST_F(AccountsWindowTest, AMerchantAndAnIconArePickedOnTheirOwnPages) {
  // The merchant is given the icon "shop", so the search for another tile below knows which one to
  // pass over.
  const std::string shop = s().setup().addMerchant("Corner Shop", "shop")->id;
  ASSERT_NO_FATAL_FAILURE(show());
  QTest::keyClick(&view, Qt::Key_4, Qt::ControlModifier);
  click(find("newAccountButton"));
  click(find("account-type-platform"));
  ASSERT_TRUE(find("accountEditPage"));
  settle(300);

  click(find("merchantRow"));
  ASSERT_TRUE(find("merchantPickPage"));
  settle(500);  // the page has slid in
  click(find(QString::fromStdString("merchantPick_" + shop)));
  // The merchant page has to be out of sight before the icon badge is clicked, or the click could
  // land on the page still sliding away.
  ASSERT_TRUE(settleUntil([&] { return !findVisibleIn(view.contentItem(), QStringLiteral("merchantPickPage")); }));
  EXPECT_EQ(find("account-name")->property("text").toString(), QStringLiteral("Corner Shop"));

  click(find("accountIconBadge"));
  ASSERT_TRUE(popupOpen("accountIconSheet"));
  // The first tile other than the merchant's own icon.
  QString key;
  // Walks the item tree depth first and returns the first visible icon tile that isn't the
  // merchant's. It is a std::function because it calls itself for the children, and hidden tiles
  // are skipped because they can't be clicked.
  std::function<QQuickItem*(QQuickItem*)> firstOtherTile = [&](QQuickItem* item) -> QQuickItem* {
    const QString name = item->objectName();
    if (item->isVisible() && name.startsWith(QStringLiteral("iconTile_")) && name != QStringLiteral("iconTile_shop"))
      return item;
    for (QQuickItem* child : item->childItems())
      if (QQuickItem* found = firstOtherTile(child)) return found;
    return nullptr;
  };
  QQuickItem* tile = firstOtherTile(view.contentItem());
  ASSERT_TRUE(tile);
  // "iconTile_" has nine characters, so what follows is the icon's key: "iconTile_abc" gives
  // "abc". It is read before the click, which may close the sheet and take the tile with it.
  key = tile->objectName().mid(9);
  click(tile);
  ASSERT_FALSE(key.isEmpty());
  click(find("saveAccount"));
  ASSERT_TRUE(settleUntil([&] { return !s().accountsOf(bookId).empty(); }));
  const Account made = s().accountsOf(bookId).front();
  EXPECT_EQ(made.name, "Corner Shop");
  EXPECT_EQ(made.merchantId, shop);
  EXPECT_EQ(made.type, AccountType::platform);
  // The tapped icon is stored in place of the merchant's, while the name and the merchant link
  // still come from the merchant picked before it.
  EXPECT_EQ(QString::fromStdString(made.icon), key);
}

}  // namespace
}  // namespace voma::tests
