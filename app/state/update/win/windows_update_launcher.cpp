// Windows: the installer starts only with a valid signature of the expected
// publisher (a setting of the build), then the application ends.
#include <QCoreApplication>

#include "domain/update/update_failure.h"
#include "state/update/update_launcher.h"
#include "state/update/win/signed_installer.h"

namespace voma {
namespace {

class WindowsUpdateLauncher final : public UpdateLauncher {
 public:
  bool canInstall() const override { return true; }
  void start(const QString& installer, const QStringList& arguments) override {
    const std::optional<std::string> failure =
        win::startSignedInstaller(installer.toStdWString(), arguments.join(QLatin1Char(' ')).toStdWString(),
                                  QStringLiteral(VOMA_UPDATE_PUBLISHER).toStdWString());
    if (failure) throw UpdateFailure(*failure);
  }
  void endProcess() override { QCoreApplication::exit(0); }
};

}  // namespace

std::shared_ptr<UpdateLauncher> platformUpdateLauncher() { return std::make_shared<WindowsUpdateLauncher>(); }

}  // namespace voma
