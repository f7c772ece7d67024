#include <QGuiApplication>
#include <QTimer>

#include "app_main.h"
#include "hardware_key_channel.h"
#include "main_window.h"
#ifndef _WIN32
#include "linux/drop_inbox.h"
#endif
#include "software_hardware_key.h"

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Voma"));
  QGuiApplication::setOrganizationName(QStringLiteral("Voma"));
  QGuiApplication::setApplicationVersion(QStringLiteral(VOMA_VERSION));

  QStringList arguments = QGuiApplication::arguments();
  arguments.removeFirst();  // the program name

  voma::installHardwareKeyChannel(voma::hardwareKeyProviderForThisRun());

  voma::MainWindow window;
#ifndef _WIN32
  // Files dropped on the window reach the application through the host's inbox.
  voma::DropInbox dropInbox(voma::DropInbox::defaultFolder());
  window.installEventFilter(&dropInbox);
#endif
  // The application starts inside the event loop, so that it can end the process.
  QTimer::singleShot(0, &window, [&] { voma::appMain(window, arguments); });
  return QGuiApplication::exec();
}
