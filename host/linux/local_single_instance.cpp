// The lock is a lock file in the user's private runtime folder; the running
// instance listens on a local socket beside it, which only this user can reach,
// and comes forward when a later start says "activate" there.
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include "single_instance.h"

namespace voma {
namespace {

constexpr char kActivate[] = "activate\n";

// The holder may have the lock but not yet its socket: a later start waits a
// little for it before it gives up waking it.
void wakeRunningInstance(const QString& socketName) {
  QDeadlineTimer deadline(3000);
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (socket.waitForConnected(500)) {
      socket.write(kActivate);
      socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      return;
    }
    QThread::msleep(50);
  }
}

}  // namespace

struct SingleInstance::Platform {
  std::unique_ptr<QLockFile> lock;
  QLocalServer server;
  Status status = Status::failed;
  std::function<void()> activate;
};

SingleInstance::SingleInstance(const QString& applicationId, bool wake) : platform_(std::make_unique<Platform>()) {
  // Qt makes the runtime folder this user's own (mode 0700) or reports none.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) return;
  const QString socketName = folder + QLatin1Char('/') + applicationId + QStringLiteral(".Instance");
  platform_->lock = std::make_unique<QLockFile>(socketName + QStringLiteral(".lock"));
  // A lock is stale only when the process that took it is gone, never by its age.
  platform_->lock->setStaleLockTime(0);
  if (!platform_->lock->tryLock(0)) {
    if (platform_->lock->error() != QLockFile::LockFailedError) return;
    platform_->status = Status::other;
    if (wake) wakeRunningInstance(socketName);
    return;
  }
  // A socket left by a process that ended without cleaning up.
  QLocalServer::removeServer(socketName);
  platform_->server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!platform_->server.listen(socketName)) return;
  QObject::connect(&platform_->server, &QLocalServer::newConnection, &platform_->server, [platform = platform_.get()] {
    while (QLocalSocket* socket = platform->server.nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [platform, socket] {
        if (!socket->canReadLine()) return;
        const bool activate = socket->readLine() == kActivate;
        socket->disconnectFromServer();
        if (activate && platform->activate) platform->activate();
      });
    }
  });
  platform_->status = Status::holder;
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Status SingleInstance::status() const { return platform_->status; }

void SingleInstance::onActivation(std::function<void()> activate) { platform_->activate = std::move(activate); }

}  // namespace voma
