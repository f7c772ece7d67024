// The running program's home board shows today's flow figures of the open book.
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "domain/common/clock.h"
#include "features/home/tests/item_search.h"
#include "features/shell/tests/real_window_fixture.h"
#include "state/tests/book_config_fixture.h"

namespace voma::tests {
namespace {

using HomeWindowTest = RealWindowFixture<BookConfigFixture>;

QString shownMoney(QQuickView& view, const char* name) {
  QQuickItem* money = named(view, name);
  if (!money) return {};
  QStringList texts;
  textsUnder(money, texts);
  return texts.join('|');
}

TEST_F(HomeWindowTest, TheBoardShowsTodaysFlowOfTheOpenBook) {
  addAccountRow("cash", AccountType::cash, "CNY", 100000);
  ASSERT_EQ(s().addTx("cash", 12345, std::nullopt, Clock::now(), TxType::income), PostTxResult::posted);
  ASSERT_EQ(s().addTx("cash", 2050, std::nullopt, Clock::now(), TxType::expense), PostTxResult::posted);
  VomaScope::attach(&s());
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view));
  settle(1200);  // the figures count up to their values
  EXPECT_TRUE(shownMoney(view, "todayIncome").contains(QStringLiteral("123.45")))
      << shownMoney(view, "todayIncome").toStdString();
  EXPECT_TRUE(shownMoney(view, "todayExpense").contains(QStringLiteral("20.50")));
  EXPECT_TRUE(shownMoney(view, "todayBalance").contains(QStringLiteral("102.95")));

  // A new entry reaches the board without any action of it.
  ASSERT_EQ(s().addTx("cash", 100, std::nullopt, Clock::now(), TxType::income), PostTxResult::posted);
  settle(1200);
  EXPECT_TRUE(shownMoney(view, "todayIncome").contains(QStringLiteral("124.45")));
}

TEST_F(HomeWindowTest, TheCardSettingsOpenFromMeAndTheReportFromTheBar) {
  VomaScope::attach(&s());
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view, 420));
  QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
  ASSERT_TRUE(shell);
  QMetaObject::invokeMethod(shell, "openMe");
  settle(1500);
  QQuickItem* row = named(view, "openHomeSettings");
  ASSERT_TRUE(row);
  EXPECT_FALSE(named(view, "openSyncTasks")->isVisible()) << "a local book has no sync tasks";
  // Runs what a tap on the row runs.
  QObject* page = row->parentItem()->parentItem();
  QMetaObject::invokeMethod(page, "openPage", Q_ARG(QVariant, QStringLiteral("home/HomeCardsSettingsPage.qml")));
  settle(600);
  EXPECT_TRUE(named(view, "settingsCards")) << "the card settings page is shown";

  QMetaObject::invokeMethod(shell, "navMobile", Q_ARG(QVariant, 1));
  settle(600);
  EXPECT_TRUE(named(view, "periodButton")) << "the report is pushed from the bottom bar";
}

}  // namespace
}  // namespace voma::tests
