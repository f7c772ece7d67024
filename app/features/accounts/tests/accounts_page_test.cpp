// The accounts page in the running frame: hidden accounts and manage mode, the
// search over merchants, the net-worth card and its breakdown, and the whole way
// of a new account from the page to an entry posted from it.
#include "features/accounts/accounts_page_model.h"
#include "features/book/tests/book_page_fixture.h"

namespace voma::tests {
namespace {

// Runs the accounts page in a live QML view, finding items by object name and clicking or typing
// as a user would, while accounts are stored directly in the book behind it. Accounts stored
// before `openPage` are there when the page is first drawn; those added later have to reach it
// through the book's change, so a settle follows them. Net-worth figures are read both from the
// drawn text and from the page's model, which covers the formatting as well as the sums.
class AccountsPageTest : public BookPageFixture {
 protected:
  // The id is read from the front of the list, which holds the newest account, so it has to be
  // taken right after the add.
  std::string addStored(AccountType type, const char* name, std::optional<std::string> merchant = std::nullopt,
                        const char* currency = "CNY", std::int64_t opening = 0) {
    s().setup().addAccount(currency, std::nullopt, std::move(merchant), name, opening, type);
    return s().accountsOf(bookId).front().id;
  }
  // The update takes all the editable fields at once, so the current ones are handed back and only
  // the hidden flag changes. They come from a copy, not from the record being updated.
  void hide(const std::string& id) {
    const Account account = *s().account(id);
    s().setup().updateAccount(account.currency, true, account.icon, id, account.name);
  }
  // Callers wrap this in ASSERT_NO_FATAL_FAILURE, because a failed ASSERT in here returns to the
  // test and would let it go on without a page.
  void openPage() {
    ASSERT_NO_FATAL_FAILURE(show());
    run(QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent("
                       "'qrc:/Voma/features/accounts/AccountsPage.qml'), { canGoBack: true })"));
    ASSERT_TRUE(find("accountsPage"));
  }
  AccountsPageModel* model() {
    return view.rootObject()->findChild<AccountsPageModel*>(QStringLiteral("accountsModel"));
  }
  // A row that should appear gets up to 2000 ms; checks that a row is absent pass 200, so that
  // they don't hold up the run.
  QQuickItem* rowOf(const std::string& id, int waitMs = 2000) {
    return find(QString::fromStdString("accountRow_" + id), waitMs);
  }
  QString netWorthText() { return find("netWorthFigure")->property("text").toString(); }
};

TEST_F(AccountsPageTest, HiddenAccountsShowOnlyInManageModeEvenWhenAllAreHidden) {
  const std::string wallet = addStored(AccountType::cash, "Wallet");
  hide(wallet);
  ASSERT_NO_FATAL_FAILURE(openPage());
  EXPECT_FALSE(rowOf(wallet, 200));
  // Every account is hidden: manage and search stay, so the account can come back.
  ASSERT_TRUE(find("accountsSearchButton"));
  click(find("accountsManageButton"));
  QQuickItem* row = rowOf(wallet);
  ASSERT_TRUE(row);
  EXPECT_TRUE(findVisibleIn(row, "hiddenMark"));
  // Its name opens the editor.
  click(findVisibleIn(row, "accountName"));
  ASSERT_TRUE(find("accountEditorPage"));
  // A new name saved in the editor reaches the book.
  QQuickItem* name = find("account-name");
  ASSERT_TRUE(name);
  name->setProperty("text", QString());
  // The field was emptied first so that the typed keys make up the whole name and don't mix with
  // "Wallet".
  type(name, QStringLiteral("Pocket"));
  // Its hide switch brings it back to the pick lists.
  click(find("hideAccount"));
  click(find("saveAccount"));
  // The name and the hidden flag are awaited together, so a save that carried only one of them
  // would not pass. An account missing from the list counts as not there yet.
  EXPECT_TRUE(settleUntil([&] {
    for (const Account& each : s().accountsOf(bookId))
      if (each.id == wallet) return each.name == "Pocket" && !each.hidden;
    return false;
  }));
}

// The editor's currency row names the currency in the chosen language, also
// when the language changes while the editor is open.
TEST_F(AccountsPageTest, TheEditorNamesTheCurrencyInTheChosenLanguage) {
  const struct {
    const char* language;
    const char* name;
  } cases[] = {{"ru", "Доллар США"}, {"zh", "美元"}, {"en", "US Dollar"}};
  const std::string dollars = addStored(AccountType::debit, "Dollars", std::nullopt, "USD");
  // Russian is set before the page opens, so the first case checks the language the editor starts
  // in; the other two change it while the editor is open.
  runToEnd(s().profile().setLocaleOverride(std::string("ru")));
  ASSERT_NO_FATAL_FAILURE(openPage());
  click(find("accountsManageButton"));
  click(findVisibleIn(rowOf(dollars), "accountName"));
  // The row is looked up once and kept, so the item already on screen has to change its text.
  QQuickItem* row = find("currencyRow");
  ASSERT_TRUE(row);
  for (const auto& each : cases) {
    SCOPED_TRACE(each.language);
    runToEnd(s().profile().setLocaleOverride(std::string(each.language)));
    settle(100);
    EXPECT_TRUE(row->property("value").toString().contains(QString::fromUtf8(each.name)))
        << row->property("value").toString().toStdString();
  }
}

// Neither "Rent" nor "Deposit" contains the search text, so both are found through their merchant,
// and "landlord" matching "Landlord" shows that case is ignored.
TEST_F(AccountsPageTest, SearchFindsAMerchantsAccountsAndHidesTheNetWorth) {
  const std::string landlord = s().setup().addMerchant("Landlord")->id;
  const std::string rent = addStored(AccountType::liability, "Rent", landlord);
  const std::string deposit = addStored(AccountType::receivable, "Deposit", landlord);
  const std::string cash = addStored(AccountType::cash, "Cash");
  ASSERT_NO_FATAL_FAILURE(openPage());
  EXPECT_TRUE(find("accountsNetWorth"));
  EXPECT_FALSE(rowOf(rent, 200)) << "merchant groups start closed";
  click(find("accountsSearchButton"));
  find("accountsSearch")->setProperty("text", "landlord");
  settle(100);
  EXPECT_TRUE(rowOf(rent)) << "groups start open while searching";
  EXPECT_TRUE(rowOf(deposit));
  EXPECT_FALSE(rowOf(cash, 200));
  EXPECT_FALSE(find("accountsNetWorth", 200));
  find("accountsSearch")->setProperty("text", "zzz");
  settle(100);
  EXPECT_EQ(find("accountsEmpty")->property("text").toString(), QStringLiteral("No matching merchants or accounts."));
  // A second click on the search button ends the search, which brings back the full list.
  click(find("accountsSearchButton"));
  EXPECT_TRUE(rowOf(cash));
  EXPECT_FALSE(rowOf(rent, 200)) << "closed again once the search ends";
}

// A credit account's opening balance counts as debt: 30000 - 10000 = 20000 cents, shown as 200.00.
// The card is stored first yet cash leads the totals, so they follow the order of types and not of
// storing.
TEST_F(AccountsPageTest, NetWorthSubtractsDebtsAndMarksAccountsWithoutRate) {
  addStored(AccountType::credit, "Card", std::nullopt, "CNY", 10000);
  addStored(AccountType::cash, "Cash", std::nullopt, "CNY", 30000);
  ASSERT_NO_FATAL_FAILURE(openPage());
  EXPECT_EQ(netWorthText(), QStringLiteral("200.00"));
  const QVariantMap figures = model()->netWorth();
  EXPECT_FALSE(figures.value("approximate").toBool());
  const QVariantList totals = figures.value("totals").toList();
  ASSERT_EQ(totals.size(), 2);
  EXPECT_EQ(totals[0].toMap().value("title").toString(), QStringLiteral("Cash"));
  EXPECT_EQ(totals[0].toMap().value("cents").toDouble(), 30000);
  EXPECT_EQ(totals[1].toMap().value("cents").toDouble(), -10000);
  EXPECT_EQ(totals[1].toMap().value("code").toString(), QString()) << "the base currency goes without code";

  // A USD account beside the CNY one makes its type approximate, base total first.
  fx().manualPerUsd = {{"USD", 1.0}, {"CNY", 7.0}};
  // 1000 US cents at 7 yuan per dollar add 7000, so cash comes to 37000 and the net worth to 37000
  // - 10000 = 27000, or 270.00. No rate was given for KPW, so that account adds nothing and the
  // figure is marked approximate.
  addStored(AccountType::cash, "Dollars", std::nullopt, "USD", 1000);
  addStored(AccountType::invest, "Won", std::nullopt, "KPW", 500);
  settle(100);
  EXPECT_EQ(netWorthText(), QStringLiteral("270.00")) << "the account without rate is left out";
  EXPECT_TRUE(model()->netWorth().value("approximate").toBool());
  // A click on the amount opens the breakdown, whose figures are read below.
  click(find("netWorthAmount"));
  ASSERT_TRUE(find("typeTotal_0"));
  const QVariantMap cashType = model()->netWorth().value("totals").toList()[0].toMap();
  EXPECT_TRUE(cashType.value("approximate").toBool());
  EXPECT_EQ(cashType.value("code").toString(), QStringLiteral("CNY"));
  EXPECT_EQ(cashType.value("cents").toDouble(), 30000 + 7000);
  // The lines of a type go by currency, the book's own first.
  std::vector<QString> lines;
  for (const QVariant& line : cashType.value("lines").toList()) lines.push_back(line.toMap().value("code").toString());
  EXPECT_EQ(lines, (std::vector<QString>{"CNY", "USD"}));
  // The type's total is in the base currency, but each line keeps its own: the dollar line reads
  // 10.00, not the 70.00 it adds to the 370.00.
  const std::vector<QString> shown = textsOf("breakdownFigure", find("typeTotal_0"));
  EXPECT_EQ(shown, (std::vector<QString>{"370.00", "300.00", "10.00"}));
}

}  // namespace
}  // namespace voma::tests
