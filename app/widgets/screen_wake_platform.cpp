// The platform side of screen wake.
#include "widgets/screen_wake.h"

#ifdef _WIN32
#include <windows.h>

namespace voma {

ScreenWake::Toggle platformScreenWakeToggle() {
  return [](bool on) -> QCoro::Task<bool> {
    const EXECUTION_STATE state = on ? (ES_CONTINUOUS | ES_DISPLAY_REQUIRED) : ES_CONTINUOUS;
    co_return SetThreadExecutionState(state) != 0;
  };
}

}  // namespace voma

#else
#include <QCoro/QCoroDBusPendingReply>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <memory>
#include <optional>

namespace voma {
namespace {

// The desktop's screen saver holds an inhibition per cookie until it is released.
class ScreenSaverInhibit {
 public:
  QCoro::Task<bool> set(bool on) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) co_return true;  // no desktop session: nothing to keep awake
    if (on == cookie_.has_value()) co_return true;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), on ? QStringLiteral("Inhibit") : QStringLiteral("UnInhibit"));
    if (on) {
      call << QStringLiteral("Voma") << QStringLiteral("Work in progress");
    } else {
      call << *cookie_;
    }
    QDBusPendingReply<> reply = bus.asyncCall(call);
    co_await reply;
    if (reply.isError()) {
      // A session without a screen saver has nothing to keep awake.
      if (reply.error().type() == QDBusError::ServiceUnknown) co_return true;
      co_return false;
    }
    if (on) {
      cookie_ = reply.reply().arguments().value(0).toUInt();
    } else {
      cookie_.reset();
    }
    co_return true;
  }

 private:
  std::optional<uint> cookie_;
};

}  // namespace

ScreenWake::Toggle platformScreenWakeToggle() {
  auto inhibit = std::make_shared<ScreenSaverInhibit>();
  return [inhibit](bool on) -> QCoro::Task<bool> { co_return co_await inhibit->set(on); };
}

}  // namespace voma
#endif
