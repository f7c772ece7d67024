// The frame and the shell as shown: shortcuts in both layouts and behind the lock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "features/shell/voma_scope.h"

namespace voma {
namespace {

class ShellView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "shell_view_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
  }
  void TearDown() override { VomaScope::preview({}); }

  void show(int width, bool locked = false) {
    VomaScope::Preview preview;
    preview.hasBook = true;
    preview.bookName = QStringLiteral("Home");
    preview.locked = locked;
    VomaScope::preview(preview);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setGeometry(0, 0, width, 720);
    view.setSource(QUrl(QStringLiteral("qrc:/Voma/features/shell/VomaApp.qml")));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    view.show();
    settle();
    shell = view.rootObject()->findChild<QQuickItem*>("shell");
    navigator = view.rootObject()->findChild<QQuickItem*>("navigator");
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(navigator, nullptr);
  }
  static void settle(int ms = 100) {
    const QDeadlineTimer until(ms);
    while (!until.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  void press(Qt::Key key) {
    QTest::keyClick(&view, key, Qt::ControlModifier);
    settle();
  }
  QString topTitle() const {
    auto* top = navigator->property("currentItem").value<QQuickItem*>();
    return top ? top->property("title").toString() : QString();
  }

  QQuickView view;
  QQuickItem* shell = nullptr;
  QQuickItem* navigator = nullptr;
};

TEST_F(ShellView, CtrlThreeSelectsReportsWhenWide) {
  show(1280);
  press(Qt::Key_3);
  EXPECT_EQ(shell->property("selected").toInt(), 2);
  EXPECT_EQ(navigator->property("depth").toInt(), 1);
}

TEST_F(ShellView, CtrlThreePushesAccountsWhenNarrowAndOnlyFromTheShell) {
  show(839);
  press(Qt::Key_3);
  EXPECT_EQ(navigator->property("depth").toInt(), 2);
  EXPECT_EQ(topTitle(), "Accounts");
  press(Qt::Key_2);
  EXPECT_EQ(navigator->property("depth").toInt(), 2) << "a pushed page is not the shell's content";
}

TEST_F(ShellView, ShortcutsDoNothingBehindTheUnlockPage) {
  show(839, true);
  press(Qt::Key_3);
  press(Qt::Key_N);
  EXPECT_EQ(navigator->property("depth").toInt(), 1);
}

}  // namespace
}  // namespace voma
