// The frame and the shell as shown: shortcuts in both layouts and behind the lock.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <string>
#include <tuple>

#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"

namespace voma {
namespace {

// Each test drives one window fed by a VomaScope preview, so no loaded state is needed. show() has
// to run first: it fills shell and navigator, which the tests then use directly.
class ShellView : public tests::RealWindowFixture<> {
 protected:
  static VomaScope::Preview withBook(bool locked = false) {
    VomaScope::Preview preview;
    preview.hasBook = true;
    preview.bookName = QStringLiteral("Home");
    preview.locked = locked;
    return preview;
  }
  void show(int width, bool locked = false) { show(width, withBook(locked)); }
  // The preview is set before the frame is built, so the frame reads it from the start. Both
  // pointers are looked up again on each call, because a test may call show() several times on the
  // same view, as the gated pages test does.
  void show(int width, const VomaScope::Preview& preview) {
    VomaScope::preview(preview);
    ASSERT_NO_FATAL_FAILURE(showApp(view, width));
    shell = view.rootObject()->findChild<QQuickItem*>("shell");
    navigator = view.rootObject()->findChild<QQuickItem*>("navigator");
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(navigator, nullptr);
  }
  // Ctrl is added here, so callers pass only the digit or letter. Settling before returning lets
  // the shortcut take effect before the caller checks anything.
  void press(Qt::Key key) {
    QTest::keyClick(&view, key, Qt::ControlModifier);
    settle();
  }
  // The title is empty when the navigator has no current item.
  QString topTitle() const {
    auto* top = navigator->property("currentItem").value<QQuickItem*>();
    return top ? top->property("title").toString() : QString();
  }

  QQuickView view;
  QQuickItem* shell = nullptr;
  QQuickItem* navigator = nullptr;
};

// The frame builds cleanly in both layouts: nothing it makes is left out of the
// scene or bound to what is not there.
QStringList* seenWarnings = nullptr;
// The handler that was installed before the test, kept so that messages still reach it and can be
// put back afterwards.
QtMessageHandler passOn = nullptr;
void keepWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Info messages are excluded by name because Qt's enum places them after the fatal ones, so the
  // comparison alone would count them as warnings.
  if (seenWarnings && type >= QtWarningMsg && type != QtInfoMsg) *seenWarnings << message;
  passOn(type, context, message);
}

TEST_F(ShellView, TheFrameStartsWithoutWarnings) {
  for (const int width : {1280, 420}) {
    SCOPED_TRACE(width);
    // A view of its own for each width, so that the whole start of the frame happens while
    // warnings are collected.
    QQuickView fresh;
    QStringList warnings;
    seenWarnings = &warnings;
    passOn = qInstallMessageHandler(keepWarning);
    VomaScope::preview(withBook());
    showApp(fresh, width);
    // Waiting before the check also catches warnings from work that the frame puts off until after
    // it is shown.
    settle(500);
    // The handler goes back before the pointer is cleared and the list is destroyed, so nothing is
    // written to a list that is gone.
    qInstallMessageHandler(passOn);
    seenWarnings = nullptr;
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
  }
}

TEST_F(ShellView, CtrlThreeSelectsReportsWhenWide) {
  show(1280);
  press(Qt::Key_3);
  // Selection counts from zero, so Ctrl+3 gives 2. A depth of 1 shows that the page was selected
  // inside the shell and not pushed.
  EXPECT_EQ(shell->property("selected").toInt(), 2);
  EXPECT_EQ(navigator->property("depth").toInt(), 1);
}

TEST_F(ShellView, CtrlThreePushesAccountsWhenNarrowAndOnlyFromTheShell) {
  // At 839 the frame is in its narrow layout, where the same key pushes a page and raises the
  // depth from 1 to 2.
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

TEST_F(ShellView, PagesBehindTheUnlockAndRecoveryPagesAreOutOfReachUntilTheyGo) {
  VomaScope::Preview lost = withBook(true);
  // The book stays locked as well, so both gates apply at once and the recovery page has to win
  // over the unlock page.
  lost.appKeyLost = true;
  for (const auto& [name, preview, page] :
       {std::tuple{"unlock", withBook(true), "unlockPage"}, std::tuple{"recovery", lost, "recoveryPage"}}) {
    SCOPED_TRACE(name);
    show(1280, preview);
    auto* pages = view.rootObject()->findChild<QQuickItem*>("gatedPages");
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(view.rootObject()->findChild<QQuickItem*>(page), nullptr);
    if (std::string(name) == "recovery") EXPECT_EQ(view.rootObject()->findChild<QQuickItem*>("unlockPage"), nullptr);
    EXPECT_FALSE(pages->isVisible());
    EXPECT_FALSE(shell->hasActiveFocus());
    // The window may have no focus item at all, which also passes.
    EXPECT_FALSE(view.activeFocusItem() && pages->isAncestorOf(view.activeFocusItem()));
    press(Qt::Key_3);
    EXPECT_EQ(shell->property("selected").toInt(), 0);

    // The lock goes: the pages are back and the shortcuts act again.
    VomaScope::preview(withBook(false));
    settle();
    // Objects given to deleteLater stay in the tree until their deferred delete event is handled.
    // Without this the search below could still find the page that has just gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pages->isVisible());
    EXPECT_EQ(view.rootObject()->findChild<QQuickItem*>(page), nullptr);
    // The key that did nothing under the lock now selects index 2, which shows that the lock was
    // what held it back.
    press(Qt::Key_3);
    EXPECT_EQ(shell->property("selected").toInt(), 2);
  }
}

TEST_F(ShellView, TheMeItemOpensAPanelWhenWide) {
  show(1280);
  auto* profile = view.rootObject()->findChild<QQuickItem*>("railProfile");
  ASSERT_NE(profile, nullptr);
  clickMiddle(view, profile, 400);
  auto* panels = view.rootObject()->findChild<QQuickItem*>("panels");
  ASSERT_NE(panels, nullptr);
  EXPECT_EQ(panels->childItems().size(), 1);
  press(Qt::Key_3);
  EXPECT_EQ(shell->property("selected").toInt(), 0) << "the shell's shortcuts rest while a panel is up";
}

}  // namespace
}  // namespace voma
