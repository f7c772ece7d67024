/*
 * Asks for the system's verification by itself when the app comes to the front, and on a direct
 * call of unlock(). An activation leads to scheduleAsk(), which waits for frames to be drawn, then
 * to ask(), which checks the conditions again, and then to unlock(). The last answer is kept for
 * status(). A cancelled verification sets paused_, which stops the automatic path.
 */
#include "features/me/app_unlock_flow.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <memory>

#include "features/shell/voma_scope.h"
#include "state/app_state.h"
#include "state/profile/app_lock.h"
#include "domain/platform/hardware_auth.h"

namespace voma {
namespace {

// A verification that throws counts as failed: the page stays and may ask again.
QCoro::Task<HardwareAuth> guarded(std::function<QCoro::Task<HardwareAuth>()> call) {
  try {
    co_return co_await call();
  } catch (...) {
    co_return HardwareAuth::failed;
  }
}

QString wordOf(HardwareAuth status) {
  const std::string text = hardwareAuthText(status);
  // Keeps what follows the first dot, so "a.b" gives "b". Without a dot, find() returns npos,
  // adding 1 wraps to 0, and the whole text is kept.
  return QString::fromStdString(text.substr(text.find('.') + 1));
}

}  // namespace

AppUnlockFlow::AppUnlockFlow(QObject* parent) : QObject(parent), calls_(defaultCalls()) {
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState now) {
    // Set before asking, because inFront() relies on it.
    sawLifecycle_ = true;
    if (now == Qt::ApplicationActive) scheduleAsk();
  });
}

UnlockCalls AppUnlockFlow::defaultCalls() {
  UnlockCalls calls;
  calls.unlock = []() -> QCoro::Task<HardwareAuth> {
    AppState* state = VomaScope::state();
    // Shown without a state (screenshots): nothing to open.
    if (!state) co_return HardwareAuth::unavailable;
    co_return co_await state->appLock().unlock();
  };
  calls.inFront = [this] {
    // Before the first state change has been seen the app counts as in front, so an early ask is
    // not dropped.
    return !sawLifecycle_ || QGuiApplication::applicationState() == Qt::ApplicationActive;
  };
  calls.afterFrames = [this](std::function<void()> action) {
    QQuickWindow* window = window_;
    // Without a window there are no frames to wait for, so the action runs on the next turn of the
    // event loop.
    if (!window) {
      QTimer::singleShot(0, this, std::move(action));
      return;
    }
    auto frames = std::make_shared<int>(0);
    auto link = std::make_shared<QMetaObject::Connection>();
    *link = connect(window, &QQuickWindow::frameSwapped, this, [window, frames, link, action] {
      // The first swapped frame only requests another; the second runs the action. With this as
      // context the slot runs on this object's thread, though frameSwapped may come from the
      // render thread.
      if (++*frames < 2) {
        window->update();
        return;
      }
      // Disconnected first, so later frames do not run the action again. The handle is shared
      // because it is assigned only after the lambda has been made.
      disconnect(*link);
      action();
    });
    // An idle window may draw nothing, so the first frame has to be requested.
    window->update();
  };
  return calls;
}

QString AppUnlockFlow::status() const { return last_ ? wordOf(*last_) : QString(); }

void AppUnlockFlow::setWindow(QQuickWindow* window) {
  if (window_ == window) return;
  window_ = window;
  emit windowChanged();
}

void AppUnlockFlow::scheduleAsk() {
  if (paused_ || busy_) return;
  // Only the newest request acts: if two activations take numbers 1 and 2, the callback of 1 finds
  // asks_ at 2 and does nothing.
  const int mine = ++asks_;
  calls_.afterFrames([self = QPointer(this), mine] {
    if (self && self->asks_ == mine) self->ask();
  });
}

void AppUnlockFlow::ask() {
  // Checked again because the app may have left the front, or a verification may have started,
  // while the frames were awaited.
  if (paused_ || busy_ || !calls_.inFront()) return;
  unlock();
}

void AppUnlockFlow::unlock() {
  // paused_ is not tested here, so a direct call still verifies after a cancel.
  if (busy_) return;
  busy_ = true;
  emit changed();
  QCoro::connect(guarded(calls_.unlock), this, [this](HardwareAuth result) {
    busy_ = false;
    last_ = result;
    if (result == HardwareAuth::cancel) paused_ = true;
    emit changed();
  });
}

}  // namespace voma
