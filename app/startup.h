#pragma once
// Start-up of the application code: the steps that lead to the first frame, and
// the plain error screen when one of them fails.
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QQuickView;

namespace voma {

struct AppStateEnv;

using StartSteps = std::function<QCoro::Task<>(QQuickView&)>;

// The real steps: build the application state, then show the application frame.
QCoro::Task<> startApp(QQuickView& view);
// The same with the state's stores given (tests keep them in temporary folders).
QCoro::Task<> startAppWith(QQuickView& view, AppStateEnv env);

// Runs the steps. On success "ready" goes to the probe file after the next drawn
// frame; when a step throws, the failure goes to the probe file and the window
// shows the error screen instead. Never throws.
QCoro::Task<> runStartup(QQuickView& view, std::optional<QString> probePath, StartSteps steps);

// Shows the application frame as the window's content; throws when it cannot load.
void showAppFrame(QQuickView& view);

// Shows the plain start-up error screen as the window's content.
void showStartupError(QQuickView& view, const QString& error, const QString& stack);

}  // namespace voma
