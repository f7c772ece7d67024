#pragma once
// What the state core asks of the sync server: when a book leaves this device, who
// takes an owner's book over, handing it over, deleting it on the server and taking
// this device off it; and a cloud book's stored objects, wake-ups and to-do hints.
// `OfflineCloudSync` answers without a server: nothing that needs one can be done
// ("connect"); `ServerCloudSync` (state/sync/) reaches the book's server.
#include <QCoro/QCoroTask>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "domain/crypto/book_crypto.h"
#include "domain/pairing/member_device.h"
#include "domain/records/book.h"
#include "domain/sync/member_access.h"
#include "domain/sync/server_book_keys.h"
#include "domain/sync/invite_packages.h"
#include "domain/sync/member_enrolment.h"
#include "domain/sync/doc_buckets.h"
#include "domain/sync/sync_book_args.h"
#include "domain/sync/sync_objects.h"
#include "domain/sync/sync_state_queries.h"

namespace voma {

// A code word, or none for success.
using CloudWord = std::optional<std::string>;

// A book's devices as its server lists them, read by the devices that manage it.
struct BookDeviceList {
  std::vector<std::string> adminIds;  // administrator devices other than this one
  std::optional<std::set<std::string>> allIds;  // none when an entry was malformed
  std::map<std::string, InviteState> invites;   // devices that carry an invitation
};

class CloudSync {
 public:
  virtual ~CloudSync() = default;

  // The cloud device id of the first owner device of the book other than this one;
  // "" when there is none; nothing when the server's device list cannot be read.
  virtual QCoro::Task<std::optional<std::string>> successorCloudId(Book book) = 0;
  // Hands the book to the successor (may be empty) and leaves it on the server.
  virtual QCoro::Task<CloudWord> leaveBook(Book book, std::string successor) = 0;
  // Deletes the book on the server.
  virtual QCoro::Task<CloudWord> deleteRemote(Book book) = 0;
  // Takes a device off the book on the server.
  virtual QCoro::Task<CloudWord> removeDevice(Book book, std::string deviceId) = 0;
  // Creates the book on the server under its id for this device; "exists" when
  // another device already holds the id.
  virtual QCoro::Task<CloudWord> reserveBookSlot(std::string bookId, std::string createToken, std::string pin,
                                                 std::string server) = 0;

  // A file or cover sealed under its bucket's key; none on success.
  virtual QCoro::Task<CloudWord> putObject(Book book, std::string bucketId, std::string objectId, Bytes bytes) = 0;
  // The object opened; nothing on any failure.
  virtual QCoro::Task<std::optional<Bytes>> getObject(Book book, std::string objectId) = 0;
  // None once the object is gone.
  virtual QCoro::Task<CloudWord> deleteObject(Book book, std::string objectId) = 0;
  // Wakes the devices that must act on a document; transport failures are thrown.
  virtual QCoro::Task<void> wakeup(Book book, std::vector<std::string> deviceIds, std::string docId,
                                   std::string kind) = 0;
  // The documents waiting for this device; nothing when the list cannot be read.
  virtual QCoro::Task<std::optional<std::vector<TodoHint>>> todo(Book book) = 0;
  virtual QCoro::Task<void> keepTodo(Book book, std::vector<std::string> ids) = 0;
  // One phase of the book's sync round; every outcome is a report (only the app
  // lock holding the book's sync state is thrown).
  virtual QCoro::Task<SyncReport> syncBook(SyncBookArgs args) = 0;
  // Deletes the book's sync state held on this device (keys, cursor, digests).
  virtual QCoro::Task<void> forgetBook(std::string) { co_return; }
  // Registers this owner's or manager's device on the book's server with every
  // bucket it serves (header, its access list, the catalog, the accounts), under
  // its book capability ("admin" or "sub-admin"), making the keys still missing;
  // none once the server holds them.
  virtual QCoro::Task<CloudWord> ensureOwnerBuckets(Book, std::vector<std::string>, std::string /*bookCap*/,
                                                    std::string /*memberId*/) {
    co_return std::string("connect");
  }
  // The book's sync state says this device joined it from an invite.
  virtual QCoro::Task<bool> isJoined(std::string bookId) = 0;

  // --- owner devices and key distribution ----------------------------------
  // This device's card on sync servers, made on first use; none where no sync
  // identity can be kept. Throws SyncLocked while the app lock holds it.
  virtual QCoro::Task<std::optional<DeviceCard>> identity() { co_return std::nullopt; }
  // Every device id the server lists for the book; none when it cannot be read.
  virtual QCoro::Task<std::optional<std::vector<std::string>>> deviceIds(Book) { co_return std::nullopt; }
  virtual QCoro::Task<std::optional<BookDeviceList>> deviceList(Book) { co_return std::nullopt; }
  // The book's other administrator devices whose listed keys are among `known`.
  virtual QCoro::Task<std::vector<DeviceCard>> adminPeers(Book, KnownDeviceKeys) { co_return {}; }
  // The owner device the book's sync state recorded.
  virtual QCoro::Task<std::optional<std::string>> recordedOwner(std::string) { co_return std::nullopt; }
  // Registers one device's access; none when done or nothing changed.
  virtual QCoro::Task<CloudWord> putMemberAccess(Book, MemberAccess) { co_return std::string("connect"); }
  // --- invitations and joining ---------------------------------------------------
  // Registers the invited device on the book's server and leaves its sealed
  // invite package there; none on success.
  virtual QCoro::Task<CloudWord> enrollMember(Book, Enrolment) { co_return std::string("connect"); }
  // The invite packages the server holds for this device, opened; empty when none can be read.
  virtual QCoro::Task<std::vector<ClaimedBook>> pendingInvites(std::string, std::string) { co_return {}; }
  // Replaces the book's sync state by a joined one that holds the claimed keys and
  // waits for its first pull; throws when it cannot be stored.
  virtual QCoro::Task<void> rememberJoin(std::string, std::map<std::string, std::string>) {
    throw std::runtime_error("no sync state can be stored here");
    co_return;
  }
  // The book was joined and its first pull has not completed yet.
  virtual QCoro::Task<bool> awaitingJoinPull(std::string) { co_return false; }
  // --- what a round reads before it starts and closes after its push ---------
  // The book's sync state in one reading; nothing without a server's state. A
  // state that cannot be read throws.
  virtual QCoro::Task<std::optional<SyncBookFacts>> bookFacts(std::string) { co_return std::nullopt; }
  // Clears the mark of a joined book's first pull once that pull ended.
  virtual QCoro::Task<void> finishJoinPull(std::string) { co_return; }
  // True once after this device became the book's keeper (the mark is cleared).
  virtual QCoro::Task<bool> takeKeeperNew(std::string) { co_return false; }
  // Seals the buckets of the closed documents (doc_buckets.h); never throws.
  virtual QCoro::Task<DocSealResult> sealSettledDocs(Book, std::vector<BookDoc>, std::set<std::string>) {
    co_return DocSealResult{};
  }
};

class OfflineCloudSync : public CloudSync {
 public:
  QCoro::Task<std::optional<std::string>> successorCloudId(Book) override { co_return std::nullopt; }
  QCoro::Task<CloudWord> leaveBook(Book, std::string) override { co_return connect(); }
  QCoro::Task<CloudWord> deleteRemote(Book) override { co_return connect(); }
  QCoro::Task<CloudWord> removeDevice(Book, std::string) override { co_return connect(); }
  QCoro::Task<CloudWord> reserveBookSlot(std::string, std::string, std::string, std::string) override {
    co_return connect();
  }
  QCoro::Task<CloudWord> putObject(Book, std::string, std::string, Bytes) override { co_return connect(); }
  QCoro::Task<std::optional<Bytes>> getObject(Book, std::string) override { co_return std::nullopt; }
  QCoro::Task<CloudWord> deleteObject(Book, std::string) override { co_return connect(); }
  QCoro::Task<void> wakeup(Book, std::vector<std::string>, std::string, std::string) override { co_return; }
  QCoro::Task<std::optional<std::vector<TodoHint>>> todo(Book) override { co_return std::nullopt; }
  QCoro::Task<void> keepTodo(Book, std::vector<std::string>) override { co_return; }
  QCoro::Task<bool> isJoined(std::string) override { co_return false; }
  QCoro::Task<SyncReport> syncBook(SyncBookArgs args) override {
    SyncReport report;
    report.status = connect();
    report.failedKeys = args.queueKeys;
    co_return report;
  }

 private:
  static CloudWord connect() { return std::string("connect"); }
};

}  // namespace voma
