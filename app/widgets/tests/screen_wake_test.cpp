// Screen wake: owners, failed toggles and interleaved requests, against a fake
// platform whose toggles complete when the test says so.
#include <gtest/gtest.h>

#include <coroutine>
#include <deque>

#include "widgets/screen_wake.h"

namespace voma {
namespace {

class FakePlatform {
 public:
  struct Call {
    bool on;
    bool succeed = true;
    std::coroutine_handle<> resume;
  };

  ScreenWake::Toggle toggle() {
    return [this](bool on) -> QCoro::Task<bool> {
      Call& call = pending_.emplace_back(Call{on, true, {}});
      ++calls;
      co_await Suspend{&call};
      const bool ok = completing_.succeed;
      if (ok) awake = completing_.on;
      co_return ok;
    };
  }

  // Completes the pending toggle at that position (0 = oldest).
  void complete(size_t index, bool succeed = true) {
    Call call = pending_.at(index);
    pending_.erase(pending_.begin() + static_cast<long>(index));
    completing_ = call;
    completing_.succeed = succeed;
    call.resume.resume();
  }
  void completeAll() {
    while (!pending_.empty()) complete(0);
  }
  size_t pending() const { return pending_.size(); }

  bool awake = false;
  int calls = 0;

 private:
  struct Suspend {
    Call* call;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { call->resume = handle; }
    void await_resume() const noexcept {}
  };

  std::deque<Call> pending_;
  Call completing_{false, true, {}};
};

TEST(ScreenWake, StaysAwakeWhileAnyOwnerAsks) {
  FakePlatform platform;
  ScreenWake wake(platform.toggle());
  int first = 0;
  int second = 0;
  auto a = wake.setFor(&first, true);
  platform.completeAll();
  auto b = wake.setFor(&second, true);
  auto c = wake.setFor(&first, false);
  platform.completeAll();
  EXPECT_TRUE(platform.awake);
  EXPECT_EQ(platform.calls, 1);  // the second owner and the first leaving change nothing
  auto d = wake.setFor(&second, false);
  platform.completeAll();
  EXPECT_FALSE(platform.awake);
  EXPECT_EQ(platform.calls, 2);
}

TEST(ScreenWake, AddingTwiceOrRemovingAnAbsentOwnerChangesNothing) {
  FakePlatform platform;
  ScreenWake wake(platform.toggle());
  int owner = 0;
  int stranger = 0;
  auto a = wake.setFor(&stranger, false);
  EXPECT_EQ(platform.calls, 1);  // the first sync applies off once: the state is unset at start
  platform.completeAll();
  auto b = wake.setFor(&owner, true);
  auto c = wake.setFor(&owner, true);
  platform.completeAll();
  auto d = wake.setFor(&owner, false);
  platform.completeAll();
  EXPECT_FALSE(platform.awake);
  EXPECT_EQ(platform.calls, 3);
}

TEST(ScreenWake, AFailedToggleIsTriedAgain) {
  FakePlatform platform;
  ScreenWake wake(platform.toggle());
  int first = 0;
  int second = 0;
  auto a = wake.setFor(&first, true);
  platform.complete(0, /*succeed=*/false);
  EXPECT_FALSE(platform.awake);
  EXPECT_TRUE(a.isReady());  // the failure is not passed on
  auto b = wake.setFor(&second, true);  // same wanted state: the platform is asked again
  ASSERT_EQ(platform.pending(), 1u);
  platform.completeAll();
  EXPECT_TRUE(platform.awake);
}

TEST(ScreenWake, OffBeforeOnCompletedEndsOff) {
  FakePlatform platform;
  ScreenWake wake(platform.toggle());
  int owner = 0;
  auto on = wake.setFor(&owner, true);
  auto off = wake.setFor(&owner, false);
  ASSERT_EQ(platform.pending(), 2u);
  // The platform answers the later request first, then the earlier one.
  platform.complete(1);
  platform.complete(0);
  platform.completeAll();  // the correction the earlier request starts
  EXPECT_FALSE(platform.awake);
  EXPECT_TRUE(on.isReady());
  EXPECT_TRUE(off.isReady());
}

TEST(ScreenWake, OnOffOnInFlightEndsOn) {
  FakePlatform platform;
  ScreenWake wake(platform.toggle());
  int owner = 0;
  auto a = wake.setFor(&owner, true);
  auto b = wake.setFor(&owner, false);
  auto c = wake.setFor(&owner, true);
  platform.complete(2);
  platform.complete(1);
  platform.complete(0);
  platform.completeAll();
  EXPECT_TRUE(platform.awake);
}

TEST(ScreenWake, RefreshAppliesTheWantedStateAgain) {
  FakePlatform platform;
  ScreenWake wake(platform.toggle());
  int owner = 0;
  auto a = wake.setFor(&owner, true);
  platform.completeAll();
  platform.awake = false;  // the platform dropped the request in the background
  auto b = wake.refresh();
  platform.completeAll();
  EXPECT_TRUE(platform.awake);
  EXPECT_EQ(platform.calls, 2);
}

TEST(ScreenWake, PlatformToggleWorksWithoutADesktopSession) {
  ScreenWake wake(platformScreenWakeToggle());
  int owner = 0;
  auto on = wake.setFor(&owner, true);
  auto off = wake.setFor(&owner, false);
  SUCCEED();  // no session bus in tests: both are no-ops that must not crash
}

}  // namespace
}  // namespace voma
