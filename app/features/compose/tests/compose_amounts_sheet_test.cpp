// The entry sheet's amounts against a loaded book: rates stored in the book,
// whole balances moved by "All", fees posted and remembered, and the preview line.
#include <QGuiApplication>
#include <QClipboard>

#include "domain/amounts/entry_memory_store.h"
#include "domain/money/fx.h"
#include "features/compose/compose_sheet.h"
#include "features/shell/tests/real_window_fixture.h"
#include "state/tests/ledger_fixture.h"

namespace voma::tests {
namespace {

// Drives a ComposeSheet through the calls its form makes and compares the texts it shows with what
// ends up in the AppState. A test calls book() first, which ties the sheet to the state and
// settles the user's rights, then opens an entry, directly or through transfer(), and types. Keys
// go to whichever field has the focus, so the focus calls decide what a typed digit changes. The
// state holds amounts as whole minor units, while the sheet shows rounded decimals.
class ComposeAmountsSheetTest : public RealWindowFixture<LedgerFixture> {
 protected:
  // Book b1, base CNY; 1 USD = 7 CNY.
  AppState& book(bool owner = true) {
    AppState& s = withBook();
    if (owner) {
      asOwner();
    } else {
      // These are all the rights the member gets; none of them lets a typed rate reach the book.
      PermissionGroupChanges rights;
      rights.allAccounts = true;
      rights.viewBalance = true;
      rights.addExpense = true;
      rights.addTransfer = true;
      asMember(rights);
    }
    sheet.setState(&s);
    // Every call adds another connection, so a test that compares the notices exactly must call
    // book() once.
    QObject::connect(&sheet, &ComposeSheet::notice,
                     [this](const QString& text, const QString&, int) { notices.push_back(text.toStdString()); });
    return s;
  }

  // Picker 2 chooses the account the money leaves and picker 3 the one it reaches. Afterwards the
  // keys go to the amount.
  void transfer(const char* from, const char* to) {
    sheet.open();
    sheet.setType(2);
    sheet.openPicker(2);
    sheet.pick(from);
    sheet.openPicker(3);
    sheet.pick(to);
  }

  void type(const std::string& keys) {
    for (const char key : keys) sheet.pressKey(QString(QChar::fromLatin1(key)));
  }

  bool save() { return resultOf(sheet.commit(false)); }

  ComposeSheet sheet;
  std::vector<std::string> notices;
};

TEST_F(ComposeAmountsSheetTest, ATypedRateBecomesTheBooksManualRateOnlyForManagers) {
  for (const bool owner : {true, false}) {
    // The second pass expects 7 again although the first stored 8, so each pass depends on
    // withBook() starting from the original rate.
    AppState& s = book(owner);
    transfer("a-cny", "a-usd");
    type("100");
    EXPECT_EQ(sheet.toAmountText(), "14.29") << "1 CNY is 1/7 USD";
    EXPECT_EQ(sheet.toRateText(), "Rate ≈ 0.142857");
    // Side 0 reads the rate as CNY for one USD, so 8 turns 100 CNY into 100 / 8 = 12.50 USD.
    sheet.focusRate(0);
    type("8");
    EXPECT_EQ(sheet.toAmountText(), "12.50");
    sheet.finishEntry();
    const std::optional<double> usdInCny = fxQuote("USD", "CNY", s.fxOf("b1"));
    ASSERT_TRUE(usdInCny);
    if (owner) {
      EXPECT_DOUBLE_EQ(*usdInCny, 8.0) << "one USD is now 8 CNY";
    } else {
      EXPECT_DOUBLE_EQ(*usdInCny, 7.0) << "a member without the right changes no rate";
    }
    EXPECT_EQ(sheet.toAmountText(), "12.50") << "the entry keeps its rate either way";
    sheet.close();
  }
}

TEST_F(ComposeAmountsSheetTest, AllPutsAWholeDebtIntoASingleCurrencyTransfer) {
  AppState& s = book();
  Account card = account("a-card", "CNY");
  card.type = AccountType::credit;
  card.openingCents = 50000;
  s.accounts.push_back(card);
  transfer("a-cny", "a-card");
  EXPECT_EQ(sheet.toBalanceText(), "500.00 CNY");
  ASSERT_TRUE(sheet.canFillTo());
  EXPECT_FALSE(sheet.canFillFrom()) << "an empty account offers nothing to move";
  // With one currency there is no separate to leg: the 500.00 owed on the card goes into the main
  // amount.
  sheet.fillAll(true);
  EXPECT_EQ(sheet.amountExpr(), "500");
}

TEST_F(ComposeAmountsSheetTest, SwapMovesTheLegsAndHoldsTheFormerFromLeg) {
  book();
  transfer("a-cny", "a-usd");
  type("100");
  // The former from amount is held because working it out again would shift it: 14.29 USD at 7 is
  // 100.03 CNY, not 100.00.
  sheet.swapAccounts();
  EXPECT_EQ(sheet.accountId(), "a-usd");
  EXPECT_EQ(sheet.amountExpr(), "14.29");
  EXPECT_EQ(sheet.toAmountText(), "100.00");
  EXPECT_TRUE(sheet.amounts().toAmountHeld());
}

TEST_F(ComposeAmountsSheetTest, ATransferWithFeesPostsThemAndRemembersThePercentages) {
  AppState& s = book();
  transfer("a-cny", "a-usd");
  type("1000");
  sheet.setFeesOn(true);
  sheet.focusFeePct(0);
  type("1");
  sheet.focusFeePct(1);
  type("2");
  sheet.finishEntry();
  // The outgoing fee comes on top, 1,000 + 10 = 1,010, and the incoming one is taken off, 142.86 -
  // 2.86 = 140.00.
  EXPECT_EQ(sheet.feeOutText(), "10.00");
  EXPECT_EQ(sheet.feeInText(), "2.86") << "2 % of the 142.86 USD that arrive";
  EXPECT_EQ(sheet.actualOutText(), "1,010.00");
  EXPECT_EQ(sheet.actualInText(), "140.00");
  ASSERT_TRUE(save());
  // The transfer is followed by one transaction per fee, each on the account and in the currency
  // of its own leg.
  ASSERT_EQ(s.transactions.size(), 3u);
  EXPECT_EQ(s.transactions[0].toAmountCents, 14286);
  EXPECT_EQ(s.transactions[1].amountCents, 1000);
  EXPECT_EQ(s.transactions[1].accountId, "a-cny");
  EXPECT_EQ(s.transactions[2].amountCents, 286);
  EXPECT_EQ(s.transactions[2].accountId, "a-usd");
  // A new store over the same preferences shows that the percentages were written there, not just
  // kept in the sheet.
  const std::optional<FeePctMemory> kept = EntryMemoryStore(s.preferences()).readFeePct("b1");
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, (FeePctMemory{1.0, 2.0}));
}

TEST_F(ComposeAmountsSheetTest, APasteThatIsNoAmountIsRefusedWithANotice) {
  book();
  sheet.open();
  QGuiApplication::clipboard()->setText(QStringLiteral("lunch"));
  sheet.paste(0);
  EXPECT_EQ(notices, std::vector<std::string>{"Can't read this amount"});
  EXPECT_EQ(sheet.amountExpr(), "");
  // The currency sign and the grouping comma are dropped, and the decimals stay as pasted.
  QGuiApplication::clipboard()->setText(QStringLiteral("¥1,234.50"));
  sheet.paste(0);
  EXPECT_EQ(sheet.amountExpr(), "1234.50");
}

TEST_F(ComposeAmountsSheetTest, ThePreviewLineFollowsTheForm) {
  AppState& s = book();
  s.accounts = {account("a-cny", "CNY"), account("a-usd", "USD")};
  s.accounts[0].openingCents = 1'254'550;
  sheet.open();
  sheet.setType(0);
  EXPECT_EQ(sheet.worthLine(), "Home · Visible net worth 12,545.50 CNY");
  type("200");
  EXPECT_EQ(sheet.worthLine(), "Home · Visible net worth 12,345.50 CNY");
  EXPECT_EQ(sheet.worthChange(), " (-200)");
  EXPECT_FALSE(sheet.worthUp());

  s.accounts.push_back(account("a-kpw", "KPW"));
  // The account list was changed directly while the sheet was open, so the sheet has to be told
  // before it works out its line again.
  s.notifyListeners();
  EXPECT_EQ(sheet.worthLine(), "Home · Visible net worth —") << "no partial sum without a rate";
  EXPECT_EQ(sheet.worthChange(), "");
}

TEST_F(ComposeAmountsSheetTest, WithoutTheBalanceRightThePreviewIsTheBooksName) {
  AppState& s = book(false);
  // Replaces the rights given by book(false) with a set that lacks viewBalance; the expense can
  // still be typed.
  PermissionGroupChanges rights;
  rights.allAccounts = true;
  rights.addExpense = true;
  asMember(rights);
  s.notifyListeners();
  sheet.open();
  type("5");
  EXPECT_EQ(sheet.worthLine(), "Home");
  EXPECT_EQ(sheet.worthChange(), "");
}

}  // namespace
}  // namespace voma::tests
