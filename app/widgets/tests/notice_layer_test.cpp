// Notice cards on screen: each leaves on its own timer, the others stay, and the
// layer is empty once the last one has gone; a notice with an action stays until
// the user presses it or sends the notice away, and its action takes a tap even
// over a modal dialog; a tap anywhere on a card stays with the card.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include "features/shell/tests/real_window_fixture.h"
#include "widgets/notice_stack.h"

namespace voma {
namespace {

class NoticeLayerView : public tests::RealWindowFixture<> {
 protected:
  void SetUp() override {
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    // The layer as a window holds it: a child of a page-sized root whose button
    // and tap handler count the taps that reach the page, with a modal dialog like the entry sheet's at hand.
    auto* window = new QQmlComponent(view.engine(), &view);
    window->setData("import QtQuick\nimport QtQuick.Controls\nimport Voma\n"
                    "Item { id: page; objectName: 'pageBeneath'; width: 600; height: 400; property int taps: 0\n"
                    "  Button { anchors.fill: parent; onClicked: page.taps++ }\n"
                    "  Item { anchors.fill: parent; TapHandler { onTapped: page.taps++ } }\n"
                    "  Popup { objectName: 'modalSheet'; modal: true; closePolicy: Popup.NoAutoClose;"
                    " width: 600; height: 400 }\n"
                    "  NoticeLayer {} }\n",
                    QUrl());
    QObject* root = window->create();
    ASSERT_TRUE(root) << window->errorString().toStdString();
    view.setContent(QUrl(), window, root);
    view.show();
    ASSERT_EQ(view.size(), QSize(600, 400));
    stack = view.engine()->singletonInstance<NoticeStack*>(qmlTypeId("Voma", 1, 0, "VomaNotice"));
    ASSERT_NE(stack, nullptr);
  }

  static bool holds(NoticeStack* stack, int id) {
    for (const NoticeItem& item : stack->items()) {
      if (item.id == id) return true;
    }
    return false;
  }

  QQuickItem* named(const QString& name) { return findVisibleIn(view.contentItem(), name); }
  void tap(QQuickItem* target) {
    ASSERT_TRUE(target);
    clickMiddle(view, target, 0);
  }

  QQuickView view;
  NoticeStack* stack = nullptr;
};

TEST_F(NoticeLayerView, EachCardLeavesOnItsOwnTimer) {
  const int shortOne = stack->show("first", "success", 100);
  const int longOne = stack->show("second", "failure", 1500);
  ASSERT_TRUE(settleUntil([&] { return !holds(stack, shortOne); }, 3000));
  EXPECT_TRUE(holds(stack, longOne));
  ASSERT_TRUE(settleUntil([&] { return stack->count() == 0; }, 5000));
  // A new notice after the last one left shows again.
  const int again = stack->show("again", "info", 100);
  EXPECT_TRUE(holds(stack, again));
  EXPECT_TRUE(settleUntil([&] { return stack->count() == 0; }, 3000));
}

TEST_F(NoticeLayerView, CardsStayAtLeastTheirDuration) {
  QElapsedTimer clock;
  clock.start();
  stack->show("stays", "info", 600);
  ASSERT_TRUE(settleUntil([&] { return stack->count() == 0; }, 5000));
  // In and out take 460 ms each and it stays 600 ms between (1,520 ms); a card that
  // ignored its duration would be gone after 920. The animations may run a frame
  // or two ahead of the clock, so the bound keeps a margin on that side only.
  EXPECT_GE(clock.elapsed(), 460 + 600 + 460 - 150);
}

TEST_F(NoticeLayerView, ANoticeWithAnActionStaysUntilItsActionIsPressed) {
  QSignalSpy actions(stack, &NoticeStack::actionTriggered);
  const int kept = stack->showWithAction("Files wait", "info", "Continue");
  const int passing = stack->show("passing", "info", 100);
  ASSERT_TRUE(settleUntil([&] { return !holds(stack, passing); }, 3000));
  QCoreApplication::processEvents();
  settle(1500);  // well past any timer a card could have
  ASSERT_TRUE(holds(stack, kept)) << "it waits for the user";
  EXPECT_EQ(actions.count(), 0);

  tap(named("noticeAction"));
  ASSERT_TRUE(settleUntil([&] { return actions.count() == 1; }, 2000));
  EXPECT_EQ(actions.first().first().toInt(), kept);
  EXPECT_FALSE(holds(stack, kept)) << "pressed, it goes";
}

TEST_F(NoticeLayerView, ANoticesActionTakesATapOverAModalDialog) {
  QObject* sheet = view.rootObject()->findChild<QObject*>(QStringLiteral("modalSheet"));
  ASSERT_TRUE(sheet);
  QMetaObject::invokeMethod(sheet, "open");
  ASSERT_TRUE(settleUntil([&] { return sheet->property("opened").toBool(); }, 2000));
  QSignalSpy actions(stack, &NoticeStack::actionTriggered);
  const int kept = stack->showWithAction("Files wait", "info", "Continue");
  ASSERT_TRUE(settleUntil([&] { return named("noticeAction") != nullptr; }, 2000));
  settle(600);  // in place
  tap(named("noticeAction"));
  ASSERT_TRUE(settleUntil([&] { return actions.count() == 1; }, 2000));
  EXPECT_EQ(actions.first().first().toInt(), kept);
  EXPECT_TRUE(sheet->property("opened").toBool()) << "the dialog under it stays";
}

TEST_F(NoticeLayerView, ANoticeWithAnActionSentAwayTriggersNothing) {
  QSignalSpy actions(stack, &NoticeStack::actionTriggered);
  stack->showWithAction("Files wait", "info", "Continue");
  ASSERT_TRUE(settleUntil([&] { return named("noticeAction") != nullptr; }, 2000));
  settle(600);  // in place
  tap(named("noticeClose"));
  ASSERT_TRUE(settleUntil([&] { return stack->count() == 0; }, 3000));
  EXPECT_EQ(actions.count(), 0);
}

TEST_F(NoticeLayerView, ATapOnACardNeverReachesThePageBeneath) {
  QObject* page = view.rootObject();
  ASSERT_EQ(page->objectName(), QStringLiteral("pageBeneath"));
  for (const char* part : {"noticeText", "noticeClose", "noticeAction"}) {
    SCOPED_TRACE(part);
    page->setProperty("taps", 0);
    stack->showWithAction("Files wait", "info", "Continue");
    ASSERT_TRUE(settleUntil([&] { return named(part) != nullptr; }, 2000));
    settle(600);  // in place
    tap(named(part));
    ASSERT_TRUE(settleUntil([&] { return stack->count() == 0; }, 3000)) << "the tap reached the card";
    EXPECT_EQ(page->property("taps").toInt(), 0) << "nor the page under it";
  }
}

TEST_F(NoticeLayerView, AnUpwardSwipeSendsACardAwayAtOnce) {
  stack->show("swiped", "info", 5000);
  ASSERT_TRUE(settleUntil([&] { return named("noticeText") != nullptr; }, 2000));
  settle(600);  // in place
  const QPoint start = named("noticeText")->mapToScene({4, 4}).toPoint();
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, start);
  for (int step = 1; step <= 8; ++step) QTest::mouseMove(&view, start - QPoint(0, 6 * step), 10);
  QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, start - QPoint(0, 48));
  EXPECT_TRUE(settleUntil([&] { return stack->count() == 0; }, 300)) << "gone without sliding out";
  EXPECT_EQ(view.rootObject()->property("taps").toInt(), 0);
}

}  // namespace
}  // namespace voma
