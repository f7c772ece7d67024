#pragma once
// A sync client with its own in-memory secure store, and a loopback sync server on
// which this device owns one book ("book1"). The client goes before the server,
// and with it every connection it kept, so that the server stops at once.
#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <memory>

#include "domain/common/json.h"
#include "domain/crypto/memory_secret_store.h"
#include "domain/records/book.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/testing/loopback_sync_server.h"
#include "domain/tests/run_task.h"

namespace voma::test {

// Limits far below the real ones, yet roomy enough for 8 MiB on a busy machine
// under the sanitizers; tests of the limits themselves set shorter ones.
inline SyncTimeLimits testLimits() {
  using namespace std::chrono_literals;
  return SyncTimeLimits{5000ms, 5000ms, 5000ms};
}

// Runs the task, then lets the clients it dropped close their connections.
template <class T>
T runSync(QCoro::Task<T> task) {
  struct Flush {
    ~Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  } flush;
  return runTask(std::move(task));
}

struct SyncRig {
  explicit SyncRig(SyncServerOptions options = {}) : server(std::move(options)) {
    ensureQtApp();
    client = std::make_unique<CloudSyncClient>(store, SyncAppLock{});
    client->setTimeLimits(testLimits());
    device = runTask(client->secrets().device());
    server.addBook("book1", ServerDevice{device.id, "human", device.signPub, device.encPub, "admin"});
    book.id = "book1";
    book.mode = BookMode::private_;
    book.serverUrl = server.address();
    book.tlsPin = server.pin();
  }

  ~SyncRig() {
    client.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The bucket's key held by this device and its write grant on the server.
  void holdBucket(const std::string& bucketId, const Bytes& key) {
    Json state = runTask(client->secrets().bookState(book.id));
    state["deks"][bucketId] = bytesToBase64(key);
    runTask(client->secrets().saveBook(book.id, state));
    server.grant(book.id, bucketId, device.id, "write");
  }

  SyncReply send(std::string method, std::string path, SyncSendOptions options = {}) {
    return runSync(client->send(server.address(), device, std::move(method), std::move(path), server.pin(),
                                std::move(options)));
  }

  LoopbackSyncServer server;
  std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
  std::unique_ptr<CloudSyncClient> client;
  SyncDevice device;
  Book book;
};

inline Bytes heldKey(char fill) { return Bytes(32, static_cast<unsigned char>(fill)); }

// A book this device owns, with the header, catalog and two account keys held, on
// a server that keeps no account keys of its own.
struct OwnedBookRig : SyncRig {
  OwnedBookRig() {
    holdBucket("header", heldKey('h'));
    holdBucket("catalog", heldKey('c'));
    holdBucket("acc-1", heldKey('1'));
    holdBucket("acc-2", heldKey('2'));
    server.setAccountKeyProtocol(0);
  }
};

}  // namespace voma::test
