/*
 * Runs the recovery page's two steps, first recovering with the typed code and then binding.
 * submit() starts at the second step when a key is already waiting. busy_ is set in submit() and
 * stays set across both steps, so each path must end where it is cleared: at a wrong code, or at
 * the end of rebind().
 */
#include "features/me/app_recovery_flow.h"

#include "features/shell/voma_scope.h"
#include "state/app_state.h"
#include "state/profile/app_lock.h"

namespace voma {
namespace {

// A step that throws counts as a failed step.
QCoro::Task<bool> guarded(std::function<QCoro::Task<bool>()> call) {
  // The step is taken by value so that it, and the code it may carry, lives until the awaited call
  // ends.
  try {
    co_return co_await call();
  } catch (...) {
    co_return false;
  }
}

}  // namespace

AppRecoveryFlow::AppRecoveryFlow(QObject* parent) : QObject(parent) {
  calls_.keyWaiting = [] {
    const AppState* state = VomaScope::state();
    return state && state->appLock().keyWaitingToRebind();
  };
  calls_.recover = [](std::string code) -> QCoro::Task<bool> {
    AppState* state = VomaScope::state();
    // Without a state the step fails, and submit() reports that like a wrong code.
    if (!state) co_return false;
    co_return co_await state->appLock().recover(std::move(code));
  };
  calls_.rebind = []() -> QCoro::Task<bool> {
    AppState* state = VomaScope::state();
    if (!state) co_return false;
    co_return co_await state->appLock().rebind();
  };
}

void AppRecoveryFlow::submit(const QString& code) {
  if (busy_) return;
  busy_ = true;
  wrongCode_ = false;
  emit changed();
  // The typed text is not looked at on this path, so retrying a failed binding works whatever the
  // field holds.
  if (calls_.keyWaiting()) {
    rebind();
    return;
  }
  // Binds the code into a function without arguments, the shape guarded() takes; the text is
  // copied, since the caller's string need not last.
  std::function<QCoro::Task<bool>()> recover = [call = calls_.recover, text = code.toStdString()] {
    return call(text);
  };
  QCoro::connect(guarded(std::move(recover)), this, [this](bool opened) {
    if (opened) {
      rebind();
      return;
    }
    // A false answer and a throw both end here, so any failed recovery shows as a wrong code.
    busy_ = false;
    wrongCode_ = true;
    emit changed();
  });
}

void AppRecoveryFlow::rebind() {
  // A failed binding says nothing: the page stays and "Confirm" binds again.
  QCoro::connect(guarded(calls_.rebind), this, [this](bool) {
    // The result is dropped, and wrongCode_ is still false from submit(), so a failed binding is
    // not shown as a wrong code.
    busy_ = false;
    emit changed();
  });
}

}  // namespace voma
