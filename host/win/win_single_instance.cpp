// The single-instance lock on Windows: the named kernel objects of InstanceLock.
// A later start sets the activate event, which the running instance watches.
#include <QWinEventNotifier>

#include <memory>

#include "instance_lock.h"
#include "single_instance.h"

namespace voma {

struct SingleInstance::Platform {
  std::unique_ptr<InstanceLock> lock;
  std::unique_ptr<QWinEventNotifier> activation;
  std::function<void()> activate;
};

SingleInstance::SingleInstance(const QString& applicationId, bool wake) : platform_(std::make_unique<Platform>()) {
  platform_->lock = std::make_unique<InstanceLock>(applicationId.toStdWString(), wake);
  if (platform_->lock->status() != InstanceLock::kHolder) return;
  // The notifier waits on the auto-reset event, which resets it for the next start.
  platform_->activation = std::make_unique<QWinEventNotifier>(platform_->lock->activateEvent());
  QObject::connect(platform_->activation.get(), &QWinEventNotifier::activated, platform_->activation.get(),
                   [platform = platform_.get()] {
                     if (platform->activate) platform->activate();
                   });
}

SingleInstance::~SingleInstance() {
  platform_->activation.reset();  // before the event handle closes
}

SingleInstance::Status SingleInstance::status() const {
  switch (platform_->lock->status()) {
    case InstanceLock::kHolder:
      return Status::holder;
    case InstanceLock::kOther:
      return Status::other;
    default:
      return Status::failed;
  }
}

void SingleInstance::onActivation(std::function<void()> activate) { platform_->activate = std::move(activate); }

}  // namespace voma
