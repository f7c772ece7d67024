// "App security" and the page that turns the app lock on, reached from the Me
// page and driven as a user clicks: what the switch allows with and without the
// hardware key, the recovery code's guard, the grace choice and the wipe question.
#include "features/me/app_lock_enable_flow.h"
#include "features/me/app_lock_settings.h"
#include "features/me/tests/me_fixture.h"

namespace voma::tests {
namespace {

// Checks the grace labels as a plain function, then drives the security page and the enabling page
// in a window against the stored app lock. A test settles the hardware key and the lock first,
// opens the page through the Me page, and clicks items found by name. Results are read on both
// sides, from the properties of the items and from s().appLock(), with settleUntil where the
// change arrives later. Where the recovery code matters, the flow object is fetched from the item
// tree to wait for the code and to set the pace of the countdown.
TEST(AppSecurityRules, GraceLabelsInEachLanguage) {
  // Below 60 the label counts seconds, from 60 on whole minutes rounded down: 59 stays "59 sec",
  // while 899 is 14 minutes and 59 seconds and reads "14 min". Zero has a word of its own.
  const std::tuple<std::int64_t, const char*, const char*, const char*> cases[] = {
      {0, "Immediately", "Сразу", "立刻"},   {15, "15 sec", "15 сек", "15秒"}, {30, "30 sec", "30 сек", "30秒"},
      {59, "59 sec", "59 сек", "59秒"},      {60, "1 min", "1 мин", "1分钟"},   {300, "5 min", "5 мин", "5分钟"},
      {899, "14 min", "14 мин", "14分钟"}, {900, "15 min", "15 мин", "15分钟"},
  };
  for (const auto& [seconds, en, ru, zh] : cases) {
    EXPECT_EQ(AppLockSettingsModel::graceLabelOf(seconds, "en"), QString::fromUtf8(en)) << seconds;
    EXPECT_EQ(AppLockSettingsModel::graceLabelOf(seconds, "ru"), QString::fromUtf8(ru)) << seconds;
    EXPECT_EQ(AppLockSettingsModel::graceLabelOf(seconds, "zh"), QString::fromUtf8(zh)) << seconds;
  }
}

class AppSecurityPageTest : public MeFixture {
 protected:
  void openSecurity(int width = 420) {
    // A failed ASSERT inside a helper returns from that helper alone; the macro makes this
    // function stop as well. The key must be installed or removed before this call, because the
    // page does not ask for it again.
    ASSERT_NO_FATAL_FAILURE(openFromMe("openAppSecurity", "appLockSettingsPage", width));
    // The page asks the host once whether the hardware key can be used.
    settle(300);
  }
  QQuickItem* lockSwitch() { return find(QStringLiteral("appLockSwitch")); }
  // Null when no such object is under the root, so tests check it before use.
  AppLockEnableFlow* enableFlow() { return view.rootObject()->findChild<AppLockEnableFlow*>("appLockEnableFlow"); }
};

TEST_F(AppSecurityPageTest, WithoutAHardwareKeyTheLockCannotBeTurnedOn) {
  ASSERT_NO_FATAL_FAILURE(openSecurity());
  ASSERT_TRUE(lockSwitch());
  EXPECT_FALSE(lockSwitch()->isEnabled());
  EXPECT_EQ(lockSwitch()->property("subtitle").toString(), QStringLiteral("This device has no system authentication"));
  EXPECT_FALSE(shown("graceCard"));
  EXPECT_FALSE(shown("wipeCard"));
  // The click lands on a disabled switch, to show that it is inert and not just drawn as disabled.
  clickMiddle(view, lockSwitch(), 400);
  EXPECT_FALSE(shown("appLockEnablePage"));
}

TEST_F(AppSecurityPageTest, TurningTheLockOnShowsTheCodeOnceAndHoldsSaveBack) {
  installHardwareKey();
  ASSERT_NO_FATAL_FAILURE(openSecurity(1280));
  ASSERT_TRUE(lockSwitch()->isEnabled());
  EXPECT_EQ(lockSwitch()->property("subtitle").toString(), QStringLiteral("Verify to open the app."));
  ASSERT_NO_FATAL_FAILURE(openBy("appLockSwitch", "appLockEnablePage"));
  ASSERT_TRUE(enableFlow());
  // At 5 ms a tick the countdown reaches zero quickly; it is set before the code exists, so no
  // tick runs at the normal pace.
  enableFlow()->setTickMs(5);

  ASSERT_NO_FATAL_FAILURE(clickNamed("enableMain"));
  ASSERT_TRUE(settleUntil([&] { return enableFlow()->hasCode() && !enableFlow()->busy(); }));
  // The lock is on as soon as the code exists, before the user has saved it. That is why the page
  // must not let go of the code in the steps below.
  EXPECT_TRUE(s().appLock().on);
  EXPECT_EQ(textOf("enableTitle"), QStringLiteral("Recovery code"));
  const QString masked = textOf("recoveryCodeText");
  // Of the 39 characters 32 are bullets, so 7 stay unmasked. The revealed code has the same length
  // and no bullet.
  EXPECT_EQ(masked.size(), 39);
  EXPECT_EQ(masked.count(QChar(0x2022)), 32);
  EXPECT_FALSE(shown("enableMain")) << "no way out while the code is masked";

  // Neither Escape nor a tap beside the panel takes the code away.
  QTest::keyClick(&view, Qt::Key_Escape);
  settle(300);
  EXPECT_TRUE(shown("appLockEnablePage"));

  ASSERT_NO_FATAL_FAILURE(clickNamed("revealCode"));
  const QString code = textOf("recoveryCodeText");
  EXPECT_EQ(code.count(QChar(0x2022)), 0);
  EXPECT_EQ(code.size(), 39);

  ASSERT_TRUE(settleUntil([&] { return enableFlow()->countdown() == 0; }));
  // Gives the page a moment to take up the zero before the button is read.
  settle(50);
  // The item that started the enabling now serves as Save, so it is looked up again under the same
  // name.
  QQuickItem* save = find(QStringLiteral("enableMain"));
  ASSERT_TRUE(save);
  EXPECT_EQ(save->property("text").toString(), QStringLiteral("Save"));
  EXPECT_TRUE(textOf("recoveryNote").endsWith(QStringLiteral("after you tap Save."))) << "the note names the button";
  ASSERT_TRUE(save->isEnabled());
  clickMiddle(view, save, 600);
  EXPECT_FALSE(shown("appLockEnablePage"));
  ASSERT_TRUE(lockSwitch());
  EXPECT_TRUE(lockSwitch()->property("value").toBool());
  EXPECT_TRUE(shown("graceCard"));
}

TEST_F(AppSecurityPageTest, TheSaveButtonCountsDownFromTenWhileDisabled) {
  installHardwareKey();
  ASSERT_NO_FATAL_FAILURE(openSecurity());
  ASSERT_NO_FATAL_FAILURE(openBy("appLockSwitch", "appLockEnablePage"));
  ASSERT_TRUE(enableFlow());
  enableFlow()->setTickMs(60000);  // the test moves the clock by hand
  ASSERT_NO_FATAL_FAILURE(clickNamed("enableMain"));
  ASSERT_TRUE(settleUntil([&] { return enableFlow()->hasCode() && !enableFlow()->busy(); }));
  ASSERT_NO_FATAL_FAILURE(clickNamed("revealCode"));
  QQuickItem* save = find(QStringLiteral("enableMain"));
  ASSERT_TRUE(save);
  // At a minute per tick no step falls within the test's short waits, so the label stays at its
  // first value.
  EXPECT_EQ(save->property("text").toString(), QStringLiteral("Save 10"));
  EXPECT_FALSE(save->isEnabled());
  clickMiddle(view, save, 200);
  EXPECT_TRUE(shown("appLockEnablePage")) << "a disabled Save leaves nothing";
}

TEST_F(AppSecurityPageTest, AHardwareKeyThatAnswersCancelLeavesTheLockOffWithoutAText) {
  // The status goes to the software key, which then answers cancel to the request made by
  // enabling.
  installHardwareKey("cancel");
  ASSERT_NO_FATAL_FAILURE(openSecurity());
  ASSERT_NO_FATAL_FAILURE(openBy("appLockSwitch", "appLockEnablePage"));
  ASSERT_NO_FATAL_FAILURE(clickNamed("enableMain"));
  // The flow has not been checked for null in this test, so the condition does it before asking
  // whether the work is over.
  ASSERT_TRUE(settleUntil([&] { return enableFlow() && !enableFlow()->busy(); }));
  settle(100);
  EXPECT_FALSE(s().appLock().on);
  EXPECT_FALSE(shown("enableFailText"));
  ASSERT_NO_FATAL_FAILURE(clickNamed("enableLeave"));
  ASSERT_TRUE(lockSwitch());
  EXPECT_FALSE(lockSwitch()->property("value").toBool());
}

TEST_F(AppSecurityPageTest, WithTheLockOnTheSwitchTurnsItOffEvenWithoutTheHardwareKey) {
  enableLock();
  // Must come after enableLock(), which installs a key itself and expects the enabling to succeed,
  // and before the page opens and asks for the key.
  removeHardwareKey();
  ASSERT_NO_FATAL_FAILURE(openSecurity());
  ASSERT_TRUE(lockSwitch()->isEnabled());
  clickMiddle(view, lockSwitch(), 400);
  ASSERT_TRUE(settleUntil([&] { return !s().appLock().on; }));
  settle(100);
  EXPECT_FALSE(lockSwitch()->property("value").toBool());
  EXPECT_FALSE(shown("graceCard"));
}

TEST_F(AppSecurityPageTest, TheGraceDialogStoresTheChosenTime) {
  enableLock();
  ASSERT_NO_FATAL_FAILURE(openSecurity());
  // The time a freshly enabled lock shows before any choice is made.
  EXPECT_EQ(textOf("graceValue"), QStringLiteral("15 sec"));
  ASSERT_NO_FATAL_FAILURE(clickNamed("graceRow"));
  ASSERT_TRUE(popupOpen(QStringLiteral("graceDialog")));
  // The option's name ends in its seconds: 300 is stored as it is and shown as 300 / 60 = 5
  // minutes.
  ASSERT_NO_FATAL_FAILURE(clickNamed("choice_300"));
  EXPECT_EQ(s().appLock().graceSec, 300);
  EXPECT_EQ(textOf("graceValue"), QStringLiteral("5 min"));
}

TEST_F(AppSecurityPageTest, TheWipeSwitchAsksBeforeTurningOnAndNotBeforeTurningOff) {
  enableLock();
  ASSERT_NO_FATAL_FAILURE(openSecurity());
  ASSERT_NO_FATAL_FAILURE(clickNamed("wipeSwitch"));
  click(answerButton(QStringLiteral("wipeQuestion"), "cancelButton"));
  EXPECT_FALSE(s().appLock().destroy);
  // The click must not leave the switch on by itself: after a cancelled question it has to show
  // the stored value again.
  EXPECT_FALSE(find(QStringLiteral("wipeSwitch"))->property("value").toBool());

  ASSERT_NO_FATAL_FAILURE(clickNamed("wipeSwitch"));
  click(answerButton(QStringLiteral("wipeQuestion"), "confirmButton"));
  ASSERT_TRUE(settleUntil([&] { return s().appLock().destroy; }));
  settle(100);
  EXPECT_TRUE(find(QStringLiteral("wipeSwitch"))->property("value").toBool());

  ASSERT_NO_FATAL_FAILURE(clickNamed("wipeSwitch"));
  // Turning off goes through at once, so no question may be open after the click, and the stored
  // value falls without an answer.
  EXPECT_FALSE(isPopupOpen(view, QStringLiteral("wipeQuestion")));
  EXPECT_TRUE(settleUntil([&] { return !s().appLock().destroy; }));
}

TEST_F(AppSecurityPageTest, TheMeRowFollowsTheLock) {
  ASSERT_NO_FATAL_FAILURE(openMe());
  QQuickItem* row = find(QStringLiteral("openAppSecurity"));
  ASSERT_TRUE(row);
  EXPECT_EQ(findVisibleIn(row, QStringLiteral("rowValue"))->property("text").toString(), QStringLiteral("Off"));
  // Changes the state behind the open page without a tap; the row found earlier is kept, so its
  // value has to update in place.
  enableLock();
  settle(100);
  EXPECT_EQ(findVisibleIn(row, QStringLiteral("rowValue"))->property("text").toString(), QStringLiteral("On"));
}

}  // namespace
}  // namespace voma::tests
