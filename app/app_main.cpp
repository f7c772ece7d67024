#include "app_main.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDebug>
#include <QFile>
#include <QQuickView>
#include <QSettings>

#include <exception>

#include "domain/platform/local_data_purge.h"
#include "startup.h"
#include "startup_options.h"
#include "state/viewer/viewer_workspace_root.h"

namespace voma {
namespace {

// Wipes every local trace of the application; any failure is a failed purge.
QCoro::Task<bool> purgeLocalData() {
  try {
    co_await purgeWindowsLocalData();
    // Our preferences are local data too: a stored lock must not outlive its keys.
    QSettings preferences;
    preferences.clear();
    preferences.sync();
    if (preferences.status() == QSettings::NoError) co_return true;
    // A damaged file is never rewritten by QSettings; it is local data all the
    // same, so it goes whole.
    const QString file = preferences.fileName();
    co_return QFile::remove(file) || !QFile::exists(file);
  } catch (const std::exception& error) {
    qDebug() << "voma purge failed:" << error.what();
    co_return false;
  }
}

}  // namespace

void appMain(QQuickView& view, const QStringList& arguments) {
  const StartupOptions options = parseStartupOptions(arguments);
  if (options.purgeLocalData) {
    QCoro::connect(purgeLocalData(), qApp, [](bool wiped) { QCoreApplication::exit(wiped ? 0 : 1); });
    return;
  }
  // Workspaces hold decrypted documents: none outlives the run that made it. The
  // viewer's work removes its own when it ends, after its last preparation;
  // this is what a run that was killed left.
  clearViewerWorkspaces(viewerWorkspaceRoot());
  QCoro::connect(runStartup(view, options.probePath, startApp), qApp, [] {});
}

}  // namespace voma
