// The app lock offered once the first book is made: as the user meets it after
// the create-book wizard, with a hardware key (offered, skipped or turned on) and
// without one (never seen).
#include <QQuickView>

#include <filesystem>

#include "features/book/tests/wizard_driver.h"
#include "features/me/app_lock_enable_flow.h"
#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "hardware_key_channel.h"
#include "software_hardware_key.h"
#include "state/profile/app_lock.h"
#include "state/tests/state_fixture.h"

namespace voma::tests {
namespace {

// Runs the app from its first start to the first book and checks whether the lock wizard then
// stands in front of the main window. The key is installed before the state is loaded and the book
// made, since its presence decides which way the app goes. After that a test either skips the
// wizard or takes it through code, countdown and Save, reading the result from the window and from
// the state's app lock.
class LockWizardTest : public RealWindowFixture<StateFixture> {
 protected:
  void TearDown() override {
    // The channel belongs to the process, not to the test, so a key left on it would be found by a
    // later test that expects none. It goes before the base class tears down the folder's owner.
    removeHardwareKeyChannel();
    RealWindowFixture<StateFixture>::TearDown();
  }
  void installKey() {
    installHardwareKeyChannel(std::make_shared<SoftwareHardwareKey>(
        std::filesystem::path(dir.filePath(QStringLiteral("hardware-key")).toStdString())));
  }
  // The first run up to the first book, at the width given.
  void makeFirstBook(AppState& s, int width) {
    VomaScope::attach(&s);
    ASSERT_NO_FATAL_FAILURE(showApp(view, width));
    WizardDriver wizard(view);
    // The second step is not tried if the first fails, and either failure ends the helper.
    ASSERT_TRUE(wizard.toPlaceStep("Home") && wizard.next(4));
    ASSERT_TRUE(settleUntil([&] { return !s.books.empty(); }));
  }
  bool shown(const char* name) { return findVisibleIn(view.contentItem(), QString::fromLatin1(name)) != nullptr; }
  QQuickItem* visible(const char* name) {
    QQuickItem* item = nullptr;
    // The condition stores what it finds, so the item is null if the wait runs out; callers assert
    // on it. In contrast, shown() looks once and suits checks for absence.
    settleUntil([&] { return (item = findVisibleIn(view.contentItem(), QString::fromLatin1(name))) != nullptr; });
    return item;
  }

  QQuickView view;
};

TEST_F(LockWizardTest, WithoutAHardwareKeyTheFirstBookLeadsStraightToTheBook) {
  AppState& s = loadState();
  ASSERT_NO_FATAL_FAILURE(makeFirstBook(s, 1280));
  ASSERT_TRUE(visible("railBookName"));
  // Leaves a wizard that comes late the time to appear before its absence is checked.
  settle(300);
  EXPECT_FALSE(shown("lockWizard"));
  EXPECT_FALSE(s.appLock().on);
}

TEST_F(LockWizardTest, WithAHardwareKeyTheLockIsOfferedAndCanBeSkipped) {
  installKey();
  AppState& s = loadState();
  ASSERT_NO_FATAL_FAILURE(makeFirstBook(s, 420));
  ASSERT_TRUE(visible("lockWizard"));
  EXPECT_FALSE(shown("homeCards") || shown("homeEmpty")) << "the wizard takes the place of the main window";
  QQuickItem* skip = visible("enableLeave");
  ASSERT_TRUE(skip);
  EXPECT_EQ(skip->property("text").toString(), QStringLiteral("Skip"));
  clickMiddle(view, skip, 300);
  EXPECT_FALSE(shown("lockWizard"));
  EXPECT_FALSE(s.appLock().on);
}

TEST_F(LockWizardTest, TurningTheLockOnInTheWizardKeepsItUntilSave) {
  installKey();
  AppState& s = loadState();
  ASSERT_NO_FATAL_FAILURE(makeFirstBook(s, 1280));
  ASSERT_TRUE(visible("lockWizard"));
  auto* flow = view.rootObject()->findChild<AppLockEnableFlow*>(QStringLiteral("appLockEnableFlow"));
  ASSERT_TRUE(flow);
  // Shortens the countdown, which has to reach zero before Save can close the wizard.
  flow->setTickMs(5);
  clickMiddle(view, visible("enableMain"), 100);
  ASSERT_TRUE(settleUntil([&] { return flow->hasCode() && !flow->busy(); }));
  EXPECT_TRUE(s.appLock().on);
  EXPECT_TRUE(shown("lockWizard")) << "the lock is on, and the code is only here";
  clickMiddle(view, visible("revealCode"), 100);
  ASSERT_TRUE(settleUntil([&] { return flow->countdown() == 0; }));
  settle(50);
  clickMiddle(view, visible("enableMain"), 300);
  // The book's name in the rail shows that the main window has taken the wizard's place.
  ASSERT_TRUE(visible("railBookName"));
  EXPECT_FALSE(shown("lockWizard"));
}

}  // namespace
}  // namespace voma::tests
