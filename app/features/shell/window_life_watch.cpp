#include "features/shell/window_life_watch.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include "features/shell/voma_scope.h"
#include "state/pending.h"
#include "state/ledger/book_ledger.h"
#include "state/setup/book_setup.h"
#include "widgets/screen_wake.h"
#include "state/profile/app_lock.h"

namespace voma {

WindowLifeWatch::WindowLifeWatch(QObject* parent)
    : QObject(parent), lifecycle_(stateCalls()), calls_(stateCalls()) {
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { change(Lifecycle::detached); });
}

LockGateCalls WindowLifeWatch::stateCalls() {
  return LockGateCalls{
      .refreshScreenWake = [] { refreshScreenWake(); },
      .windowLifeChanged =
          [](Lifecycle life) {
            if (AppState* state = VomaScope::state()) state->appLock().windowLifeChanged(life);
          },
      // Copies handed to other programs go once the user is back with us.
      .releaseViewedFiles =
          [] {
            if (AppState* state = VomaScope::state()) {
              Pending::start([&ledger = state->ledger()]() -> QCoro::Task<> { co_await ledger.releaseViewedFiles(); });
            }
          },
      // The fetch runs on its own; the window never waits for it. The setup's
      // lifetime ends it quietly when the state goes first.
      .maybeRefreshFx =
          [] {
            if (AppState* state = VomaScope::state()) {
              Pending::start([&setup = state->setup()]() -> QCoro::Task<> { co_await setup.maybeRefreshFx(); });
            }
          },
  };
}

void WindowLifeWatch::setCalls(LockGateCalls calls) {
  calls_ = calls;
  lifecycle_ = LockLifecycle(std::move(calls));
}

void WindowLifeWatch::setWindow(QQuickWindow* window) {
  if (window_ == window) return;
  disconnect(visibility_);
  disconnect(active_);
  disconnect(firstFrame_);
  window_ = window;
  if (window) {
    visibility_ = connect(window, &QWindow::visibilityChanged, this, &WindowLifeWatch::windowStateMoved);
    active_ = connect(window, &QWindow::activeChanged, this, &WindowLifeWatch::windowStateMoved);
    // Rates are checked once after the gate's first frame.
    firstFrame_ = connect(window, &QQuickWindow::frameSwapped, this, [this] {
      disconnect(firstFrame_);
      if (calls_.maybeRefreshFx) calls_.maybeRefreshFx();
    });
  }
  emit windowChanged();
}

void WindowLifeWatch::windowStateMoved() {
  if (!window_) return;
  const QWindow::Visibility visibility = window_->visibility();
  const Lifecycle now = AppLock::windowLifeOf(visibility != QWindow::Hidden, visibility == QWindow::Minimized,
                                               window_->isActive());
  // A window shown for the first time without focus has not lost anything.
  if (!last_ && now == Lifecycle::inactive) return;
  if (last_ == now) return;
  change(now);
}

void WindowLifeWatch::change(Lifecycle now) {
  last_ = now;
  const bool wasAway = lifecycle_.away();
  lifecycle_.change(now);
  if (wasAway != lifecycle_.away()) emit windowChanged();
}

}  // namespace voma
