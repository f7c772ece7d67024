// What floats over the window's pages, pressed as the user presses it: the
// pending-files badge takes the taps aimed at it and none reaches the row
// beneath; it stays under a side panel or a page opened over the shell; and a
// notice leaves the bar's actions above the page, and the page's first rows, to
// the taps aimed at them.
#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "features/ledger/ledger_list_model.h"
#include "features/shell/share_intake.h"
#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/ledger/book_ledger.h"
#include "state/tests/state_fixture.h"
#include "tools/sample_book.h"
#include "widgets/notice_stack.h"

namespace voma::tests {
namespace {

class FloatingLayersTest : public RealWindowFixture<StateFixture>, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    ShareIntake::setQueueFolderForTests({});
    RealWindowFixture<StateFixture>::TearDown();
  }
  // The sample book with a month of entries, in the frame at the test's width.
  AppState& start(QQuickView& view) {
    AppState& s = loadState();
    runToEnd(fillSampleBook(s, "en", 0));
    const std::vector<Account> accounts = s.accountsOf(s.currentBookId);
    EXPECT_FALSE(accounts.empty());
    for (int i = 0; i < 30 && !accounts.empty(); ++i) {
      s.ledger().addTx(accounts[0].id, 100 + i, std::nullopt, Clock::now() - std::chrono::minutes(i + 1),
                       TxType::expense);
    }
    VomaScope::attach(&s);
    ShareIntake::setQueueFolderForTests(queueDir.filePath(QStringLiteral("queue")).toStdString());
    showApp(view, GetParam());
    EXPECT_EQ(view.status(), QQuickView::Ready);
    return s;
  }
  // Two dropped files wait for the book, so the badge shows.
  void filesWait(QQuickView& view, AppState& s) {
    auto* intake = view.engine()->singletonInstance<ShareIntake*>(qmlTypeId("Voma", 1, 0, "ShareIntake"));
    ASSERT_TRUE(intake);
    // The queue loads on a worker after the window shows.
    ASSERT_TRUE(settleUntil([&] { return intake->queue() != nullptr; }));
    intake->setPaused(true);  // as after an earlier notice: the files wait for the user
    std::vector<std::string> sources;
    for (const char* name : {"a.pdf", "b.txt"}) {
      QFile file(queueDir.filePath(QString::fromLatin1(name)));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("x");
      sources.push_back(file.fileName().toStdString());
    }
    runToEnd(intake->queue()->receive(sources, s.currentBookId, false));
    ASSERT_TRUE(settleUntil([&] { return intake->pendingCount() == 2; }));
    settle(300);
  }
  QObject* shell(QQuickView& view) { return view.rootObject()->findChild<QObject*>(QStringLiteral("shell")); }
  void run(QQuickView& view, const QString& script) {
    QObject* frame = shell(view);
    ASSERT_TRUE(frame);
    QQmlExpression expression(qmlContext(frame), frame, script);
    expression.evaluate();
    ASSERT_FALSE(expression.hasError()) << expression.error().toString().toStdString();
    settle(800);
  }
  // The ledger: the shell's page on a wide window, a pushed page on a narrow one.
  void openLedger(QQuickView& view) {
    if (GetParam() < 840) ASSERT_NO_FATAL_FAILURE(run(view, QStringLiteral("navMobile(0)")));
    else shell(view)->setProperty("selected", 1);
    settle(400);
  }
  bool pendingDialogOpen(QQuickView& view) {
    QObject* dialog = view.rootObject()->findChild<QObject*>(QStringLiteral("pendingShareDialog"));
    return dialog && dialog->property("opened").toBool();
  }
  int depth(QQuickView& view) {
    auto* navigator = view.rootObject()->findChild<QObject*>(QStringLiteral("navigator"));
    return navigator ? navigator->property("depth").toInt() : -1;
  }
  static bool anyPanel(QQuickView& view) {
    return view.rootObject()->findChild<QObject*>(QStringLiteral("desktopPanel")) != nullptr;
  }
  NoticeStack* notices(QQuickView& view) {
    return view.engine()->singletonInstance<NoticeStack*>(qmlTypeId("Voma", 1, 0, "VomaNotice"));
  }
  // The scene boxes of the notice cards once they rest in place.
  std::vector<QRectF> restingCards(QQuickView& view) {
    std::vector<QQuickItem*> texts;
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
      if (!item->isVisible()) return;
      if (item->objectName() == QStringLiteral("noticeText")) texts.push_back(item);
      for (QQuickItem* child : item->childItems()) collect(child);
    };
    collect(view.contentItem());
    std::vector<QRectF> cards;
    for (QQuickItem* text : texts) {
      EXPECT_TRUE(settleUntilStill(text));
      QQuickItem* card = text->parentItem()->parentItem();  // the row, then the card
      cards.push_back(card->mapRectToScene(QRectF(0, 0, card->width(), card->height())));
    }
    return cards;
  }
  static QRectF sceneBox(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
  QTemporaryDir queueDir;
};

// Only the shell's own page lies under the badge on a wide window; rows of the
// wide ledger fill the space beneath it there.
TEST_P(FloatingLayersTest, ATapOnTheBadgeOpensThePendingFilesAndReachesNothingBeneath) {
  QQuickView view;
  AppState& s = start(view);
  ASSERT_NO_FATAL_FAILURE(filesWait(view, s));
  if (GetParam() >= 840) ASSERT_NO_FATAL_FAILURE(openLedger(view));
  QQuickItem* badge = findVisibleIn(view.contentItem(), QStringLiteral("sharePendingBadge"));
  ASSERT_TRUE(badge);
  const int depthBefore = depth(view);
  QObject* page = nullptr;
  for (QObject* candidate : view.rootObject()->findChildren<QObject*>(QStringLiteral("ledgerPage"))) {
    if (auto* item = qobject_cast<QQuickItem*>(candidate); item && item->isVisible()) page = candidate;
  }
  if (GetParam() >= 840) ASSERT_TRUE(page) << "the wide ledger lies under the badge";

  clickMiddle(view, badge, 600);
  EXPECT_TRUE(pendingDialogOpen(view)) << "the badge took the tap";
  EXPECT_EQ(depth(view), depthBefore) << "no page opened from beneath the badge";
  EXPECT_FALSE(anyPanel(view));
  if (page) EXPECT_TRUE(page->property("pickedId").toString().isEmpty()) << "no entry opened from beneath the badge";
}

// A page or a side panel opened over the shell covers the badge: a tap where
// it showed is the page's, and the pending files stay closed.
TEST_P(FloatingLayersTest, APageOrPanelOpenedOverTheShellLiesAboveTheBadge) {
  QQuickView view;
  AppState& s = start(view);
  ASSERT_NO_FATAL_FAILURE(filesWait(view, s));
  QQuickItem* badge = findVisibleIn(view.contentItem(), QStringLiteral("sharePendingBadge"));
  ASSERT_TRUE(badge);
  ASSERT_TRUE(settleUntilStill(badge));
  const QPoint where = badge->mapToScene({badge->width() / 2, badge->height() / 2}).toPoint();
  ASSERT_NO_FATAL_FAILURE(run(view, QStringLiteral("openMe()")));
  if (GetParam() >= 840) ASSERT_TRUE(anyPanel(view)) << "a side panel over the dimmed shell";
  else ASSERT_EQ(depth(view), 2) << "a full page over the shell";

  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, where);
  settle(600);
  EXPECT_FALSE(pendingDialogOpen(view)) << "the tap did not reach the badge under the page";
  EXPECT_FALSE(findVisibleIn(view.contentItem(), QStringLiteral("sharePendingBadge")) && depth(view) > 1)
      << "a full page hides the shell and its badge";
}

// A save refused with a notice is tried again with the next press of Save while
// the notice shows, and the bar's close or back, beside it, still closes the form:
// a panel's bar on a wide window, a full page's on a narrow one.
TEST_P(FloatingLayersTest, SaveIsPressedAgainWhileTheNoticeOfTheRefusalShows) {
  QQuickView view;
  start(view);
  ASSERT_NO_FATAL_FAILURE(run(view, QStringLiteral(
      "PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/accounts/AccountEditPage.qml'), "
      "{ canGoBack: true, type: 'cash' })")));
  ASSERT_TRUE(settleUntilNoNotices(view)) << "the book's own notice has gone";
  QQuickItem* save = findVisibleIn(view.contentItem(), QStringLiteral("saveAccount"));
  ASSERT_TRUE(save);
  const bool wide = GetParam() >= 840;
  EXPECT_EQ(anyPanel(view), wide);
  QObject* form = view.rootObject()->findChild<QObject*>(QStringLiteral("newAccountForm"));
  ASSERT_TRUE(form);
  QSignalSpy refused(form, SIGNAL(refused(QString, QString)));

  clickMiddle(view, save, 0);
  ASSERT_TRUE(settleUntil([&] { return refused.size() == 1; })) << "an account without a name is refused";
  ASSERT_TRUE(settleUntil([&] { return notices(view)->count() == 1; }));
  const int first = notices(view)->items().front().id;
  const std::vector<QRectF> cards = restingCards(view);
  ASSERT_EQ(cards.size(), 1u);
  QQuickItem* leave = findVisibleIn(view.contentItem(), wide ? QStringLiteral("appBarLeading-close")
                                                             : QStringLiteral("appBarLeading-back"));
  ASSERT_TRUE(leave);
  EXPECT_FALSE(cards[0].intersects(sceneBox(save))) << "the notice lies over Save";
  EXPECT_FALSE(cards[0].intersects(sceneBox(leave))) << "the notice lies over the way out";
  EXPECT_GE(cards[0].width(), 240) << "a readable card between them";

  ASSERT_EQ(notices(view)->items().front().id, first) << "the notice still shows";
  clickMiddle(view, save, 0);
  EXPECT_TRUE(settleUntil([&] { return refused.size() == 2; })) << "the second press was Save's";
  clickMiddle(view, leave, 800);
  EXPECT_FALSE(findVisibleIn(view.contentItem(), QStringLiteral("accountEditPage"))) << "closed under the notice";
  EXPECT_FALSE(anyPanel(view));
}

// The first row below the bar takes the tap that comes right after a notice, even
// one that wraps over several lines beside the bar's buttons.
TEST_P(FloatingLayersTest, TheFirstRowTakesATapRightAfterANotice) {
  QQuickView view;
  start(view);
  ASSERT_NO_FATAL_FAILURE(run(view, QStringLiteral("openMe()")));
  ASSERT_TRUE(settleUntilNoNotices(view));
  ASSERT_NO_FATAL_FAILURE(run(view, QStringLiteral(
      "VomaNotice.show('This merchant or customer is used by an account and cannot be deleted.', 'failure', 20000)")));
  ASSERT_EQ(restingCards(view).size(), 1u);
  QQuickItem* row = findVisibleIn(view.contentItem(), QStringLiteral("profileCard"));
  ASSERT_TRUE(row);
  clickMiddle(view, row, 600);
  const auto prompts = view.rootObject()->findChildren<QObject*>(QStringLiteral("namePrompt"));
  EXPECT_TRUE(std::any_of(prompts.begin(), prompts.end(), [](QObject* p) { return p->property("opened").toBool(); }))
      << "the row took the tap";
  EXPECT_EQ(notices(view)->count(), 1) << "and the notice did not";
}

INSTANTIATE_TEST_SUITE_P(Widths, FloatingLayersTest, ::testing::Values(420, 1280));

}  // namespace
}  // namespace voma::tests
