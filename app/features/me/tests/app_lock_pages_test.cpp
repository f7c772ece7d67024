// The unlock and recovery pages' behaviour: when the unlock page asks by itself,
// what a cancelled verification changes, and how a code and a failed binding are
// handled on the recovery page.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <string>
#include <vector>

#include "features/me/app_recovery_flow.h"
#include "features/me/app_unlock_flow.h"

namespace voma {
namespace {

// Drives AppUnlockFlow and AppRecoveryFlow without any page, by handing them callbacks whose
// answers the test fixes beforehand. The lambdas that FakeSystem and FakeRecovery return capture
// their fake by pointer, so a fake is declared before the flow that uses it and is destroyed after
// it. The callbacks are coroutines, so a test acts on the flow, lets the event loop run through
// settle(), and then compares the flow's state with the fake's counter or log.
class LockPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "app_lock_pages_test";
    static char* argv[] = {name, nullptr};
    // Made once for the process and left alive until it ends. Qt keeps references to argc and argv
    // for the life of the application, which is why they are static rather than locals.
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
  }
  static void settle() { QCoreApplication::processEvents(); }
};

// The system's answers in order; frames are drawn when the test says so.
struct FakeSystem {
  std::vector<HardwareAuth> answers;
  int asked = 0;
  bool inFront = true;
  std::vector<std::function<void()>> frameWaits;

  UnlockCalls calls() {
    return UnlockCalls{
        .unlock = [this]() -> QCoro::Task<HardwareAuth> {
          // The counter doubles as the index of the next answer, so answers are used up in order;
          // at() throws once the list has run out.
          const HardwareAuth answer = answers.at(static_cast<std::size_t>(asked));
          ++asked;
          co_return answer;
        },
        .inFront = [this] { return inFront; },
        .afterFrames = [this](std::function<void()> action) { frameWaits.push_back(std::move(action)); },
    };
  }
  void drawFrames() {
    // Moved out before running, so an action that asks for another frame joins the fresh list and
    // waits for the next drawFrames() instead of growing the vector being walked. A moved-from
    // vector has no promised contents, hence the clear().
    auto waits = std::move(frameWaits);
    frameWaits.clear();
    for (auto& wait : waits) wait();
  }
};

TEST_F(LockPages, UnlockAsksAfterTheFramesAndOnceForRequestsInQuickSuccession) {
  FakeSystem system;
  system.answers = {HardwareAuth::failed};
  AppUnlockFlow flow;
  flow.setCalls(system.calls());
  flow.scheduleAsk();
  flow.scheduleAsk();
  EXPECT_EQ(system.asked, 0) << "nothing before the frames are drawn";
  system.drawFrames();
  settle();
  EXPECT_EQ(system.asked, 1);
  EXPECT_EQ(flow.status(), "failed");
  EXPECT_FALSE(flow.busy());
}

TEST_F(LockPages, UnlockDoesNotAskByItselfInTheBackground) {
  FakeSystem system;
  system.inFront = false;
  AppUnlockFlow flow;
  flow.setCalls(system.calls());
  flow.scheduleAsk();
  system.drawFrames();
  settle();
  EXPECT_EQ(system.asked, 0);
}

TEST_F(LockPages, ACancelledVerificationStopsTheAskingByItselfButNotTheButton) {
  FakeSystem system;
  system.answers = {HardwareAuth::cancel, HardwareAuth::ok};
  AppUnlockFlow flow;
  flow.setCalls(system.calls());
  flow.scheduleAsk();
  system.drawFrames();
  settle();
  EXPECT_TRUE(flow.paused());
  EXPECT_EQ(flow.status(), "cancel");

  flow.scheduleAsk();  // back in the foreground
  system.drawFrames();
  settle();
  // Still one: the cancel left the flow paused, so the drawn frames brought no second question and
  // the ok answer is left for unlock().
  EXPECT_EQ(system.asked, 1);

  flow.unlock();
  settle();
  EXPECT_EQ(system.asked, 2);
  EXPECT_EQ(flow.status(), "ok");
}

TEST_F(LockPages, AThrowingVerificationLeavesThePageUsable) {
  AppUnlockFlow flow;
  UnlockCalls calls;
  calls.unlock = []() -> QCoro::Task<HardwareAuth> {
    throw std::runtime_error("secure store unreadable");
    // Never reached, but a co_return makes the lambda a coroutine. Without it the exception would
    // leave the plain call instead of coming out where the task is awaited.
    co_return HardwareAuth::ok;
  };
  calls.inFront = [] { return true; };
  calls.afterFrames = [](std::function<void()> action) { action(); };
  flow.setCalls(calls);
  flow.unlock();
  settle();
  EXPECT_FALSE(flow.busy());
  EXPECT_EQ(flow.status(), "failed");
}

// Models the two steps of a recovery: the right code leaves a key waiting, and a rebind clears it
// if bindWorks is set. The log keeps the calls in order, so a test can also prove that a step did
// not happen.
struct FakeRecovery {
  std::string rightCode = "RIGHT";
  bool keyWaiting = false;
  bool bindWorks = true;
  std::vector<std::string> log;
  RecoveryCalls calls() {
    return RecoveryCalls{
        .keyWaiting = [this] { return keyWaiting; },
        .recover = [this](std::string code) -> QCoro::Task<bool> {
          log.push_back("recover " + code);
          const bool right = code == rightCode;
          if (right) keyWaiting = true;
          co_return right;
        },
        .rebind = [this]() -> QCoro::Task<bool> {
          log.push_back("rebind");
          if (bindWorks) keyWaiting = false;
          co_return bindWorks;
        },
    };
  }
};

TEST_F(LockPages, AWrongCodeSaysSoAndIsNotBound) {
  FakeRecovery fake;
  AppRecoveryFlow flow;
  flow.setCalls(fake.calls());
  flow.submit("WRONG");
  settle();
  EXPECT_TRUE(flow.wrongCode());
  EXPECT_FALSE(flow.busy());
  // One entry proves that no rebind followed the refused code.
  EXPECT_EQ(fake.log, std::vector<std::string>{"recover WRONG"});
}

TEST_F(LockPages, AfterAFailedBindingConfirmBindsAgainWithoutTheCode) {
  FakeRecovery fake;
  fake.bindWorks = false;
  AppRecoveryFlow flow;
  flow.setCalls(fake.calls());
  flow.submit("RIGHT");
  settle();
  EXPECT_FALSE(flow.wrongCode()) << "a failed binding shows no message";
  EXPECT_FALSE(flow.busy());
  fake.bindWorks = true;
  // The first submit left keyWaiting true, since its rebind failed. That lets an empty code go
  // straight to the second "rebind"; another recovery attempt would have put "recover " in the
  // log.
  flow.submit("");  // the field was cleared
  settle();
  EXPECT_FALSE(flow.wrongCode());
  EXPECT_EQ(fake.log, (std::vector<std::string>{"recover RIGHT", "rebind", "rebind"}));
  EXPECT_FALSE(fake.keyWaiting);
}

}  // namespace
}  // namespace voma
