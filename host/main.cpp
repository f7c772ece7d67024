#include <QGuiApplication>
#include <QTimer>

#include <iostream>

#include "app_main.h"
#include "drop_inbox_channel.h"
#include "hardware_key_channel.h"
#include "main_window.h"
#include "single_instance.h"
#include "software_hardware_key.h"

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Voma"));
  QGuiApplication::setOrganizationName(QStringLiteral("Voma"));
  QGuiApplication::setApplicationVersion(QStringLiteral(VOMA_VERSION));

  QStringList arguments = QGuiApplication::arguments();
  arguments.removeFirst();  // the program name
  // Only the exact switch: no other spelling and no value appended.
  const bool purge = arguments.contains(QStringLiteral("--purge-local-data"));

  // A purge never disturbs a running instance: it only fails.
  voma::SingleInstance instance(QStringLiteral("VOMA.Desktop"), !purge);
  switch (instance.status()) {
    case voma::SingleInstance::Status::other:
      return purge ? 1 : 0;
    case voma::SingleInstance::Status::failed:
      if (!purge) {
        std::cerr << "无法创建应用运行锁，请稍后重试。\n"
                     "VOMA could not acquire its application lock. Please try again.\n";
      }
      return 1;
    case voma::SingleInstance::Status::holder:
      break;
  }

  voma::installHardwareKeyChannel(voma::hardwareKeyProviderForThisRun());

  voma::MainWindow window;
  instance.onActivation([&window] { window.bringToFront(); });
  voma::DropInboxChannel inbox(voma::dropInboxFolder(), window);
  // The application starts inside the event loop, so that it can end the process.
  QTimer::singleShot(0, &window, [&] { voma::appMain(window, arguments); });
  return QGuiApplication::exec();
}
