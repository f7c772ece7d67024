#pragma once
// What the update page and the update host share: the application's own updater
// when they were given none, and background steps that end quietly (a failure is
// already on the updater for the page to show; an owner gone ends them too).
#include <QObject>

#include <qcoro/qcorotask.h>

#include "features/shell/voma_scope.h"
#include "state/app_state.h"

namespace voma {

// The state's updater, or none before the state is loaded.
inline WindowsUpdater* sharedUpdater() {
  AppState* state = VomaScope::state();
  return state ? state->updatesObject() : nullptr;
}

// Runs the steps to their end with context as their owner, swallowing any failure.
inline void runQuietly(QCoro::Task<> steps, QObject* context) {
  auto quiet = [](QCoro::Task<> work) -> QCoro::Task<> {
    try {
      co_await std::move(work);
    } catch (...) {
    }
  };
  QCoro::connect(quiet(std::move(steps)), context, [] {});
}

}  // namespace voma
