// Systems without an installer to start: a newer release is told of, never downloaded.
#include <QCoreApplication>

#include "domain/update/update_failure.h"
#include "state/update/update_launcher.h"

namespace voma {
namespace {

class UnavailableUpdateLauncher final : public UpdateLauncher {
 public:
  bool canInstall() const override { return false; }
  void start(const QString&, const QStringList&) override {
    throw UpdateFailure("Installing updates is not available on this system");
  }
  void endProcess() override { QCoreApplication::exit(0); }
};

}  // namespace

std::shared_ptr<UpdateLauncher> platformUpdateLauncher() { return std::make_shared<UnavailableUpdateLauncher>(); }

}  // namespace voma
