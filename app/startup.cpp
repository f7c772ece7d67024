#include "startup.h"

#include <QDebug>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <exception>
#include <memory>

#include "domain/platform/private_temp.h"
#include "features/clouds/cloud_share.h"
#include "features/shell/voma_scope.h"
#include "startup_probe.h"
#include "state/app_state.h"
#include "state/transfer/book_transfers.h"
#include "theme/voma_fonts.h"
#include "widgets/screen_wake.h"

namespace voma {
namespace {

const QUrl kAppFrame(QStringLiteral("qrc:/Voma/features/shell/VomaApp.qml"));
const QUrl kErrorScreen(QStringLiteral("qrc:/Voma/features/shell/StartupErrorScreen.qml"));
// The stack of a C++ exception is gone by the time it is caught.
const QString kNoStack(QStringLiteral("(no stack)"));
constexpr int kQuitFlushMs = 3000;

void writeReadyAfterNextFrame(QQuickView& view, const QString& probePath) {
  QObject::connect(
      &view, &QQuickWindow::frameSwapped, &view,
      [probePath] { StartupProbe(probePath).writeReady(); }, Qt::SingleShotConnection);
  view.update();
}

}  // namespace

QCoro::Task<> startApp(QQuickView& view) { return startAppWith(view, AppStateEnv{}); }

QCoro::Task<> startAppWith(QQuickView& view, AppStateEnv env) {
  // Fonts first, so that the first frame already draws with them; this never fails.
  VomaFonts::preload();
  // Cloud QR pictures carry creation tokens; one left by a crash goes now.
  sweepCloudPictures();
  // Fitted, staged, previewed and handed-out copies of attachments, copies of AI
  // drafts' files that a crash left, and cropped covers the book form has stored.
  sweepPrivateTemp(
      {"voma-fit-", "voma-share-", "voma-preview-", "voma-external-", "voma-view-", "voma-ai-", "voma-cover-"});
  std::unique_ptr<AppState> state = co_await AppState::load(std::move(env));
  AppState* live = state.release();
  live->setParent(&view);  // lives as long as the window
  // A book moving to or from a cloud keeps the screen awake until it is done.
  live->transfers().setScreenWakeHold([live](bool on) { setScreenWakeFor(live, on); });
  // Quitting waits a bounded time for pending writes.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, live, [live] { live->flushBeforeQuit(kQuitFlushMs); });
  VomaScope::attach(live);
  showAppFrame(view);
}

void showAppFrame(QQuickView& view) {
  // The module's own files are found in the resources wherever the program runs from.
  view.engine()->addImportPath(QStringLiteral("qrc:/"));
  view.setSource(kAppFrame);
  if (view.status() == QQuickView::Error) {
    QStringList errors;
    for (const auto& error : view.errors()) errors << error.toString();
    throw std::runtime_error(errors.join(QLatin1Char('\n')).toStdString());
  }
}

QCoro::Task<> runStartup(QQuickView& view, std::optional<QString> probePath, StartSteps steps) {
  QString error;
  try {
    co_await steps(view);
    if (probePath) writeReadyAfterNextFrame(view, *probePath);
    co_return;
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  } catch (...) {
    error = QStringLiteral("unknown error");
  }
  if (probePath) StartupProbe(*probePath).writeFailure(error, kNoStack);
  qCritical().noquote() << "voma startup: failed:" << error;
  showStartupError(view, error, kNoStack);
}

void showStartupError(QQuickView& view, const QString& error, const QString& stack) {
  view.setInitialProperties({{QStringLiteral("errorText"), error + QStringLiteral("\n\n") + stack}});
  view.setSource(kErrorScreen);
}

}  // namespace voma
