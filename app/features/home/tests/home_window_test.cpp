// The running program's home board shows today's flow figures of the open book.
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "domain/common/clock.h"
#include "features/home/tests/item_search.h"
#include "features/shell/tests/real_window_fixture.h"
#include "state/tests/book_config_fixture.h"
#include "state/ledger/book_ledger.h"
#include "state/figures/book_figures.h"

namespace voma::tests {
namespace {

using HomeWindowTest = RealWindowFixture<BookConfigFixture>;

// Joins the visible text pieces under the item, so callers look for an amount inside the result
// instead of comparing the whole. A missing item gives an empty string, and the caller's check
// then fails without touching a null pointer.
QString shownMoney(QQuickView& view, const char* name) {
  QQuickItem* money = named(view, name);
  if (!money) return {};
  QStringList texts;
  textsUnder(money, texts);
  return texts.join('|');
}

TEST_F(HomeWindowTest, TheBoardShowsTodaysFlowOfTheOpenBook) {
  addAccountRow("cash", AccountType::cash, "CNY", 100000);
  // Income of 12345 cents less an expense of 2050 leaves 10295, the 102.95 expected as today's
  // balance below.
  ASSERT_EQ(s().ledger().addTx("cash", 12345, std::nullopt, Clock::now(), TxType::income), PostTxResult::posted);
  ASSERT_EQ(s().ledger().addTx("cash", 2050, std::nullopt, Clock::now(), TxType::expense), PostTxResult::posted);
  VomaScope::attach(&s());
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view));
  settle(1200);  // the figures count up to their values
  EXPECT_TRUE(shownMoney(view, "todayIncome").contains(QStringLiteral("123.45")))
      << shownMoney(view, "todayIncome").toStdString();
  EXPECT_TRUE(shownMoney(view, "todayExpense").contains(QStringLiteral("20.50")));
  EXPECT_TRUE(shownMoney(view, "todayBalance").contains(QStringLiteral("102.95")));

  // A new entry reaches the board without any action of it.
  ASSERT_EQ(s().ledger().addTx("cash", 100, std::nullopt, Clock::now(), TxType::income), PostTxResult::posted);
  // Waits as long as the first time, since the figure has to count up again, here from 123.45 to
  // 124.45.
  settle(1200);
  EXPECT_TRUE(shownMoney(view, "todayIncome").contains(QStringLiteral("124.45")));
}

TEST_F(HomeWindowTest, TheCardSettingsOpenFromMeAndTheReportFromTheBar) {
  VomaScope::attach(&s());
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view, 420));
  // The shell is looked up among the QObject children, not through the item tree that named walks.
  QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
  ASSERT_TRUE(shell);
  QMetaObject::invokeMethod(shell, "openMe");
  settle(1500);
  QQuickItem* row = named(view, "openHomeSettings");
  ASSERT_TRUE(row);
  EXPECT_FALSE(named(view, "openSyncTasks")->isVisible()) << "a local book has no sync tasks";
  // Runs what a tap on the row runs.
  QObject* page = named(view, "mePage");
  ASSERT_TRUE(page);
  // The argument is wrapped in a QVariant because an untyped parameter of a QML function is one;
  // invokeMethod would not find the function with a plain QString.
  QMetaObject::invokeMethod(page, "openPage", Q_ARG(QVariant, QStringLiteral("home/HomeCardsSettingsPage.qml")));
  settle(600);
  EXPECT_TRUE(named(view, "settingsCards")) << "the card settings page is shown";

  QMetaObject::invokeMethod(shell, "navMobile", Q_ARG(QVariant, 1));
  settle(600);
  EXPECT_TRUE(named(view, "periodButton")) << "the report is pushed from the bottom bar";
}

// A row of the receivable or payable card opens that account's ledger.
TEST_F(HomeWindowTest, ACounterpartRowOpensItsAccountsLedger) {
  // Both kinds take the same path with their own account. The trace names the kind in a failure
  // message, which would otherwise look the same for both.
  for (const DashCardType type : {DashCardType::receivable, DashCardType::payable}) {
    SCOPED_TRACE(static_cast<int>(type));
    while (!s().figures().dashCards.empty()) runToEnd(s().figures().removeDashCard(s().figures().dashCards.front().id));
    // The list was emptied just before, so this is the only card on the board and the row found
    // later can belong to no other.
    runToEnd(s().figures().addDashCard(type));
    const bool owed = type == DashCardType::receivable;
    const std::string id = owed ? "alex" : "shop";
    // The account is added only if the state has none with this id, so an id is not entered twice.
    if (!s().account(id)) addAccountRow(id, owed ? AccountType::receivable : AccountType::liability, "CNY", owed ? 26800 : 4500);
    VomaScope::attach(&s());
    // Declared inside the loop, so the window of one kind is destroyed before the next kind
    // empties and refills the card list.
    QQuickView view;
    ASSERT_NO_FATAL_FAILURE(showApp(view));
    settle(600);
    QQuickItem* row = named(view, ("rankRow-" + id).c_str());
    ASSERT_TRUE(row) << "the account is a row of the card";
    // What a tap on the row sends: its card reports the row's account.
    QQuickItem* card = row;
    while (card && card->metaObject()->indexOfSignal("rowOpened(QString)") < 0) card = card->parentItem();
    ASSERT_TRUE(card);
    QMetaObject::invokeMethod(card, "rowOpened", Q_ARG(QString, QString::fromStdString(id)));
    settle(600);
    QList<QObject*> ledgers;
    for (QObject* each : view.rootObject()->findChildren<QObject*>(QStringLiteral("ledgerPage"))) {
      if (each->property("accountId").toString() == QString::fromStdString(id)) ledgers << each;
    }
    // Comparing the account id leaves out ledger pages of other accounts. Exactly one match means
    // that the ledger was opened, and not twice.
    ASSERT_EQ(ledgers.size(), 1) << "its ledger was opened";
    EXPECT_TRUE(qobject_cast<QQuickItem*>(ledgers[0])->isVisible());
  }
}

}  // namespace
}  // namespace voma::tests
