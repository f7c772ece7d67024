#include "app_main.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QQuickView>

#include "startup.h"
#include "startup_options.h"

namespace voma {
namespace {

// Wipes every local trace of the application. No vault, profile or key is kept
// on this device yet, so there is nothing to remove.
QCoro::Task<bool> purgeLocalData() { co_return true; }

}  // namespace

void appMain(QQuickView& view, const QStringList& arguments) {
  const StartupOptions options = parseStartupOptions(arguments);
  if (options.purgeLocalData) {
    QCoro::connect(purgeLocalData(), qApp, [](bool wiped) { QCoreApplication::exit(wiped ? 0 : 1); });
    return;
  }
  QCoro::connect(runStartup(view, options.probePath, startApp), qApp, [] {});
}

}  // namespace voma
