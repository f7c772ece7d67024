#include <QGuiApplication>
#include <QTimer>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <iostream>

#ifdef Q_OS_WIN
#include <windows.h>

#include "win/com_apartment.h"
#include "win/host_arguments.h"
#include "win/host_console.h"
#endif

#include "app_main.h"
#include "features/viewer/document_viewer.h"
#include "drop_inbox_channel.h"
#include "hardware_key_channel.h"
#include "main_window.h"
#include "single_instance.h"
#include "software_hardware_key.h"
#include "window_title.h"

namespace {

// Said in both languages: the user interface that would choose one is not up yet.
void reportLockFailure() {
  const QString text = QStringLiteral(
      "\u65e0\u6cd5\u521b\u5efa\u5e94\u7528\u8fd0\u884c\u9501\uff0c\u8bf7\u7a0d\u540e\u91cd\u8bd5\u3002\n"
      "VOMA could not acquire its application lock. Please try again.");
#ifdef Q_OS_WIN
  const QString caption = voma::hostWindowTitle(QLocale::system());
  MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.utf16()), reinterpret_cast<const wchar_t*>(caption.utf16()),
              MB_ICONERROR);
#else
  std::cerr << text.toStdString() << std::endl;
#endif
}

// Every argument but the program name, for the application code.
QStringList applicationArguments() {
  QStringList arguments;
#ifdef Q_OS_WIN
  // Read from the command line itself, so that an argument that is not valid
  // UTF-16 arrives as an empty text rather than a mangled spelling.
  for (const std::string& argument : voma::HostArguments()) arguments.append(QString::fromStdString(argument));
#else
  arguments = QGuiApplication::arguments();
  arguments.removeFirst();
#endif
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  // The document viewer's web engine must be set up before the application object,
  // and only where it can start with its sandbox: where it cannot, it would end the
  // program at the first document, so documents show their text instead.
  QStringList commandLine;
  for (int i = 1; i < argc; ++i) commandLine << QString::fromLocal8Bit(argv[i]);
  const voma::ViewerEngineRefusal refusal = voma::viewerEngineRefusal(voma::viewerEngineFacts(commandLine));
  QtWebEngineQuick::initialize();
  voma::setViewerWebEngineReady(refusal == voma::ViewerEngineRefusal::none);
  voma::setViewerWebEngineRefusal(refusal);
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Voma"));
  QGuiApplication::setOrganizationName(QStringLiteral("Voma"));
  QGuiApplication::setApplicationVersion(QStringLiteral(VOMA_VERSION));

  const QStringList arguments = applicationArguments();
  // Only the exact switch: no other spelling and no value appended.
  const bool purge = arguments.contains(QStringLiteral("--purge-local-data"));

  // A purge never disturbs a running instance: it only fails.
  voma::SingleInstance instance(QStringLiteral("VOMA.Desktop"), !purge);
  switch (instance.status()) {
    case voma::SingleInstance::Status::other:
      return purge ? 1 : 0;
    case voma::SingleInstance::Status::failed:
      if (!purge) reportLockFailure();
      return 1;
    case voma::SingleInstance::Status::holder:
      break;
  }
#ifdef Q_OS_WIN
  voma::AttachHostConsole();
  // Lives until the window and everything on it are gone.
  const voma::ComApartment com;
  if (!com.ok()) return 1;
#endif

  voma::installHardwareKeyChannel(voma::hardwareKeyProviderForThisRun());

  voma::MainWindow window;
  instance.onActivation([&window] { window.bringToFront(); });
  voma::DropInboxChannel inbox(voma::dropInboxFolder(), window);
  // The application starts inside the event loop, so that it can end the process.
  QTimer::singleShot(0, &window, [&] { voma::appMain(window, arguments); });
  const int code = QGuiApplication::exec();
  voma::removeHardwareKeyChannel();
  return code;
}
