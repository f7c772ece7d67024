#pragma once
// Starting a downloaded installer and ending this process, the one step of an
// update that depends on the platform. Windows starts a signed installer; other
// systems cannot install and say so.
#include <QString>
#include <QStringList>
#include <memory>

namespace voma {

class UpdateLauncher {
 public:
  virtual ~UpdateLauncher() = default;
  // Whether this system can install an update at all.
  virtual bool canInstall() const = 0;
  // Starts the installer detached with these arguments, or throws UpdateFailure.
  // The caller holds the file open meanwhile, so it cannot be swapped.
  virtual void start(const QString& installer, const QStringList& arguments) = 0;
  // Ends this process with exit code 0.
  virtual void endProcess() = 0;
};

// The launcher of the system this build runs on.
std::shared_ptr<UpdateLauncher> platformUpdateLauncher();

}  // namespace voma
