// The page that turns the app lock on: the failure text of every answer of the
// hardware key, the masked code, and how the code is guarded once it is shown
// (the reveal, the ten seconds before "Save" acts, the screenshot guard).
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <memory>
#include <string>
#include <vector>

#include "features/me/app_lock_enable_flow.h"
#include "tests/event_pump.h"

namespace voma {
namespace {

// Gives the tests the application object whose event loop the flow's coroutines and timer depend
// on. The flow itself is driven directly, without a page.
class EnableFlowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Qt keeps a reference to argc and uses argv for as long as the application lives, so these
    // must be static and not locals.
    static int argc = 1;
    static char name[] = "app_lock_enable_test";
    static char* argv[] = {name, nullptr};
    // Made only when none exists yet, since a process may hold just one application object. It is
    // left alive after the suite.
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
  }
  // Handles the events already waiting, which is enough for the fake's calls because they answer
  // without any delay.
  static void settle() { QCoreApplication::processEvents(); }
};

// The table fixes the English text of nine statuses, and the two checks after it sample Chinese
// and Russian. An empty text means that the page shows no failure for that status.
TEST_F(EnableFlowTest, EachAnswerOfTheHardwareKeyHasItsTextOrNone) {
  const std::pair<HardwareAuth, const char*> cases[] = {
      {HardwareAuth::sensor, "Fingerprint is unavailable right now. Open the lid and try again."},
      {HardwareAuth::unavailable, "This device has no system authentication"},
      {HardwareAuth::blocked, "Verification is locked. Unlock it with the device passcode, then open the app."},
      {HardwareAuth::cooldown, "Verification is briefly locked. Wait a moment and try again."},
      {HardwareAuth::failed, "Verify identity"},
      {HardwareAuth::cancel, ""},
      {HardwareAuth::lockout, ""},
      {HardwareAuth::invalidated, ""},
      {HardwareAuth::ok, ""},
  };
  for (const auto& [status, text] : cases) {
    EXPECT_EQ(AppLockEnableFlow::failTextOf(status, "en"), QString::fromUtf8(text)) << hardwareAuthText(status);
  }
  EXPECT_EQ(AppLockEnableFlow::failTextOf(HardwareAuth::cooldown, "zh"), QStringLiteral("系统暂时锁住了验证。等一会儿再试。"));
  EXPECT_EQ(AppLockEnableFlow::failTextOf(HardwareAuth::failed, "ru"), QStringLiteral("Подтверждение личности"));
}

TEST_F(EnableFlowTest, TheMaskHidesEveryLetterAndDigitAndKeepsTheDashes) {
  // U+2022 is the bullet. The full code has eight groups of four characters, so its mask is eight
  // groups of four bullets joined by seven dashes.
  const QString bullets4 = QString(4, QChar(0x2022));
  const QStringList groups(8, bullets4);
  EXPECT_EQ(AppLockEnableFlow::maskCode(QStringLiteral("ABCD-EFGH-JKLM-NPQR-STUV-WXYZ-2345-6789")),
            groups.join(QLatin1Char('-')));
  // Lower-case letters and digits are hidden too, and groups may differ in length: "ab9-Z" gives
  // three bullets, a dash and one bullet.
  EXPECT_EQ(AppLockEnableFlow::maskCode(QStringLiteral("ab9-Z")), QString(3, QChar(0x2022)) + "-" + QChar(0x2022));
}

// The state's and the host's side, answering as the test says.
struct FakeEnabling {
  // Used in order, one per call of enable: the first call takes answers[0], the second answers[1].
  // A call beyond the list throws from at().
  std::vector<AppLockEnableResult> answers;
  bool throws = false;
  int enables = 0;
  std::vector<bool> secureAsked;
  std::function<void()> listener;
  bool listenerSet = false;

  // The calls point back into this object, so it must outlive the flow that holds them. Each test
  // therefore declares the fake before the flow.
  EnableCalls calls() {
    return EnableCalls{
        .enable = [this]() -> QCoro::Task<AppLockEnableResult> {
          // Counted before the throw, so a failing attempt is counted as well.
          ++enables;
          if (throws) throw std::runtime_error("a book key does not open");
          co_return answers.at(static_cast<std::size_t>(enables - 1));
        },
        .secureScreen = [this](bool on) -> QCoro::Task<void> {
          secureAsked.push_back(on);
          co_return;
        },
        .setScreenshotListener = [this](std::function<void()> given) {
          listener = std::move(given);
          // An empty function takes the listener away, which is how a test sees that the guard has
          // ended.
          listenerSet = static_cast<bool>(listener);
        },
        .available = []() -> QCoro::Task<bool> { co_return true; },
    };
  }
};

const char* const kCode = "ABCD-EFGH-JKLM-NPQR-STUV-WXYZ-2345-6789";

TEST_F(EnableFlowTest, AFailedAttemptShowsItsTextAndACancelledOneNone) {
  FakeEnabling fake;
  // The order matters: the cooldown leaves a text behind, and the cancel after it must clear that
  // text.
  fake.answers = {{std::nullopt, HardwareAuth::cooldown}, {std::nullopt, HardwareAuth::cancel}};
  AppLockEnableFlow flow;
  flow.setCalls(fake.calls());
  flow.verify();
  settle();
  EXPECT_FALSE(flow.busy());
  EXPECT_FALSE(flow.hasCode());
  EXPECT_EQ(flow.failText(), QStringLiteral("Verification is briefly locked. Wait a moment and try again."));
  flow.verify();
  settle();
  EXPECT_EQ(flow.failText(), QString()) << "a cancel clears the earlier text and shows none";
  EXPECT_FALSE(fake.listenerSet) << "no guard without a code";
}

TEST_F(EnableFlowTest, AStateThatCannotTurnTheLockOnLeavesThePageReadyWithAText) {
  FakeEnabling fake;
  // The exception leaves through the enable task, so this covers the flow's handling of a throw
  // and not of a status. The test asks only for some text, not for its wording.
  fake.throws = true;
  AppLockEnableFlow flow;
  flow.setCalls(fake.calls());
  flow.verify();
  settle();
  EXPECT_FALSE(flow.busy());
  EXPECT_FALSE(flow.hasCode());
  EXPECT_FALSE(flow.failText().isEmpty());
}

TEST_F(EnableFlowTest, TheCodeIsMaskedUntilRevealedAndSaveWaitsTenSeconds) {
  FakeEnabling fake;
  fake.answers = {{std::string(kCode), HardwareAuth::ok}};
  AppLockEnableFlow flow;
  flow.setCalls(fake.calls());
  // One millisecond per tick lets the ten steps of the countdown pass without a real wait of ten
  // seconds.
  flow.setTickMs(1);
  flow.verify();
  settle();
  ASSERT_TRUE(flow.hasCode());
  EXPECT_FALSE(flow.busy());
  EXPECT_EQ(flow.shownCode(), AppLockEnableFlow::maskCode(kCode));
  EXPECT_EQ(fake.secureAsked, std::vector<bool>{true});
  // With a code present this returns without asking the key, so the count stays at one.
  flow.verify();
  EXPECT_EQ(fake.enables, 1) << "a shown code is never replaced";

  flow.reveal();
  EXPECT_EQ(flow.shownCode(), QString::fromLatin1(kCode));
  EXPECT_EQ(flow.countdown(), AppLockEnableFlow::kHoldSeconds);
  // Starts with the value after the first reveal, since the connection is made only afterwards.
  // Each later signal adds one entry, so the exact list from 10 to 0 also proves that no tick
  // signals twice and that the second reveal signals nothing.
  std::vector<int> seen{flow.countdown()};
  QObject::connect(&flow, &AppLockEnableFlow::changed, [&] { seen.push_back(flow.countdown()); });
  flow.reveal();  // a second tap restarts nothing
  EXPECT_EQ(flow.countdown(), AppLockEnableFlow::kHoldSeconds);
  // A countdown that stops early ends the loop after two seconds and fails the comparison below
  // instead of hanging the test.
  const QDeadlineTimer until(2000);
  while (flow.countdown() > 0 && !until.hasExpired()) pumpEvents();
  EXPECT_EQ(seen, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(EnableFlowTest, AScreenshotIsReportedOnlyWhileTheCodeIsShownAndTheGuardEndsWithThePage) {
  FakeEnabling fake;
  fake.answers = {{std::string(kCode), HardwareAuth::ok}};
  // Held by pointer so that the test can destroy the flow while the fake lives on and records what
  // the flow's end asks for.
  auto flow = std::make_unique<AppLockEnableFlow>();
  flow->setCalls(fake.calls());
  int reports = 0;
  QObject::connect(flow.get(), &AppLockEnableFlow::screenshotTaken, [&] { ++reports; });
  flow->verify();
  settle();
  ASSERT_TRUE(fake.listenerSet);
  // Stands for the system's report of a screenshot while the code is present.
  fake.listener();
  EXPECT_EQ(reports, 1);

  flow.reset();
  settle();
  EXPECT_FALSE(fake.listenerSet) << "the listener goes with the page";
  EXPECT_EQ(fake.secureAsked, (std::vector<bool>{true, false})) << "screenshots are allowed again";
}

}  // namespace
}  // namespace voma
