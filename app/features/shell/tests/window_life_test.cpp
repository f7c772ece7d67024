// The lock gate's window as the app lock sees it: focus lost arms the grace timer,
// a minimised window is away, and the return after it releases viewed files and
// refreshes rates once; all against a loaded state with the app lock on.
#include <QQuickWindow>
#include <QVariantMap>

#include "domain/platform/method_channel.h"
#include "domain/platform/platform_hardware_key.h"
#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "features/shell/window_life_watch.h"
#include "state/tests/state_fixture.h"
#include "state/profile/app_lock.h"

namespace voma::tests {
namespace {

// A hardware key that seals by remembering the bytes.
class SimpleHardwareKey {
 public:
  SimpleHardwareKey() {
    channel_.setHandler([this](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
      co_return answer(method, arguments.toMap());
    });
  }
  ~SimpleHardwareKey() { channel_.setHandler({}); }
  SimpleHardwareKey(const SimpleHardwareKey&) = delete;
  SimpleHardwareKey& operator=(const SimpleHardwareKey&) = delete;

 private:
  QVariant answer(const QString& method, const QVariantMap& arguments) {
    if (method == "available" || method == "destroy") return true;
    if (method == "seal") {
      sealed_ = arguments.value("bytes").toString();
      return QVariantMap{{"status", "ok"}, {"packed", "handle"}};
    }
    if (method == "open") return QVariantMap{{"status", "ok"}, {"bytes", sealed_}};
    return {};
  }
  MethodChannel channel_{QString::fromLatin1(kHardwareKeyChannel), ChannelSide::host};
  QString sealed_;
};

class WindowLifeTest : public RealWindowFixture<StateFixture> {
 protected:
  // A state with one book and the app lock on; its grace timers are kept here.
  AppState& lockedOnState() {
    setPref("data_rev", 2);
    AppState& s = loadState();
    s.books = {Book::fromJson(Json{{"id", "b1"}, {"name", "Home"}})};
    s.appLock().setTimerStarter([this](std::int64_t, std::function<void()> fire) {
      auto handle = std::make_shared<int>(0);
      timer = handle;
      fireTimer = std::move(fire);
      return std::shared_ptr<void>(handle);
    });
    AppLockEnableResult result;
    runToEnd([&]() -> QCoro::Task<> { result = co_await s.appLock().enable(); }());
    EXPECT_EQ(result.status, HardwareAuth::ok);
    VomaScope::attach(&s);
    return s;
  }
  bool timerRunning() const { return !timer.expired(); }

  SimpleHardwareKey hardware;
  std::weak_ptr<void> timer;
  std::function<void()> fireTimer;
};

TEST_F(WindowLifeTest, InactiveArmsPausedIsAwayAndTheReturnReleasesAndRefreshesOnce) {
  AppState& s = lockedOnState();
  int released = 0;
  int refreshed = 0;
  WindowLifeWatch watch;
  LockGateCalls calls = WindowLifeWatch::stateCalls();
  calls.releaseViewedFiles = [&] { ++released; };
  calls.maybeRefreshFx = [&] { ++refreshed; };
  watch.setCalls(calls);

  watch.change(Lifecycle::inactive);
  EXPECT_TRUE(timerRunning()) << "focus lost arms the grace timer";
  EXPECT_TRUE(s.inForeground());
  EXPECT_FALSE(watch.away());

  watch.change(Lifecycle::paused);
  EXPECT_TRUE(watch.away());
  EXPECT_FALSE(s.inForeground());

  watch.change(Lifecycle::resumed);
  watch.change(Lifecycle::resumed);
  EXPECT_FALSE(timerRunning()) << "the return disarms";
  EXPECT_TRUE(s.inForeground());
  EXPECT_FALSE(s.isLocked());
  EXPECT_EQ(released, 1);
  EXPECT_EQ(refreshed, 1);

  // A short loss of focus and back releases nothing.
  watch.change(Lifecycle::inactive);
  watch.change(Lifecycle::resumed);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(refreshed, 1);
}

TEST_F(WindowLifeTest, AMinimisedWindowLocksOnceTheGraceRunsOut) {
  AppState& s = lockedOnState();
  QQuickWindow window;
  window.resize(400, 300);
  WindowLifeWatch watch;
  watch.setWindow(&window);
  window.show();
  settle();
  window.showMinimized();
  settle();
  EXPECT_TRUE(watch.away());
  EXPECT_FALSE(s.inForeground());
  ASSERT_TRUE(timerRunning());
  fireTimer();
  settle();
  EXPECT_TRUE(s.isLocked());
}

}  // namespace
}  // namespace voma::tests
