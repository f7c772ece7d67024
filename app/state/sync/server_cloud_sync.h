/*
 * Puts a book's cloud work, from whole sync rounds and single objects to members, invites and
 * joins, behind one class of asynchronous calls. The object holds what a client is built from
 * rather than a client: the secret store, a function answering the app lock, and the book keys. No
 * member carries a client from one call to the next.
 */
#pragma once
// The cloud services reached through the book's own sync server. Every call makes
// a client of its own with the app lock as it is at that moment, so a lock or an
// unlock in between is always seen.
#include <functional>
#include <memory>

#include "domain/sync/sync_secrets.h"
#include "state/cloud_sync.h"

namespace voma {

// Forward declarations are enough for the pointers here, but code that destroys the unique_ptr
// from client() needs the full CloudSyncClient type.
class CloudSyncClient;
class SecretStore;
class SyncBookKeys;

// A virtual call not overridden here keeps what OfflineCloudSync does.
class ServerCloudSync : public OfflineCloudSync {
 public:
  // Without book keys, the round asks a blank stand-in that knows no devices or grants.
  ServerCloudSync(std::shared_ptr<SecretStore> store, std::function<SyncAppLock()> lock,
                  std::shared_ptr<SyncBookKeys> bookKeys = nullptr);

  // Arguments come by value so that a coroutine's frame holds its own copies; a reference could
  // dangle once the call suspends and the caller moves on.
  QCoro::Task<std::optional<std::string>> successorCloudId(Book book) override;
  QCoro::Task<CloudWord> leaveBook(Book book, std::string successor) override;
  QCoro::Task<CloudWord> deleteRemote(Book book) override;
  QCoro::Task<CloudWord> removeDevice(Book book, std::string deviceId) override;
  QCoro::Task<CloudWord> reserveBookSlot(std::string bookId, std::string createToken, std::string pin,
                                         std::string server) override;
  QCoro::Task<CloudWord> putObject(Book book, std::string bucketId, std::string objectId, Bytes bytes) override;
  QCoro::Task<std::optional<Bytes>> getObject(Book book, std::string objectId) override;
  QCoro::Task<CloudWord> deleteObject(Book book, std::string objectId) override;
  QCoro::Task<void> wakeup(Book book, std::vector<std::string> deviceIds, std::string docId, std::string kind) override;
  QCoro::Task<std::optional<std::vector<TodoHint>>> todo(Book book) override;
  QCoro::Task<void> keepTodo(Book book, std::vector<std::string> ids) override;
  QCoro::Task<SyncReport> syncBook(SyncBookArgs args) override;
  QCoro::Task<void> forgetBook(std::string bookId) override;
  QCoro::Task<CloudWord> ensureOwnerBuckets(Book book, std::vector<std::string> accountIds, std::string bookCap,
                                            std::string memberId) override;
  QCoro::Task<bool> isJoined(std::string bookId) override;
  QCoro::Task<std::optional<DeviceCard>> identity() override;
  // No answer and an empty list are different results, so test the optional before reading the
  // list.
  QCoro::Task<std::optional<std::vector<std::string>>> deviceIds(Book book) override;
  QCoro::Task<std::optional<BookDeviceList>> deviceList(Book book) override;
  QCoro::Task<std::vector<DeviceCard>> adminPeers(Book book, KnownDeviceKeys known) override;
  QCoro::Task<std::optional<std::string>> recordedOwner(std::string bookId) override;
  QCoro::Task<CloudWord> putMemberAccess(Book book, MemberAccess access) override;
  QCoro::Task<CloudWord> enrollMember(Book book, Enrolment enrolment) override;
  QCoro::Task<std::vector<ClaimedBook>> pendingInvites(std::string serverUrl, std::string pin) override;
  QCoro::Task<void> rememberJoin(std::string bookId, std::map<std::string, std::string> deks) override;
  QCoro::Task<bool> awaitingJoinPull(std::string bookId) override;
  QCoro::Task<std::optional<SyncBookFacts>> bookFacts(std::string bookId) override;
  QCoro::Task<void> finishJoinPull(std::string bookId) override;
  QCoro::Task<bool> takeKeeperNew(std::string bookId) override;
  QCoro::Task<DocSealResult> sealSettledDocs(Book book, std::vector<BookDoc> docs,
                                             std::set<std::string> skipped) override;

 private:
  // The calling method owns the client and must keep it until its last await on it has finished.
  std::unique_ptr<CloudSyncClient> client() const;

  std::shared_ptr<SecretStore> store_;
  // A function and not a stored SyncAppLock, which would freeze the lock as it was at
  // construction.
  std::function<SyncAppLock()> lock_;
  std::shared_ptr<SyncBookKeys> bookKeys_;
};

}  // namespace voma
