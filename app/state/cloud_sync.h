#pragma once
// What the state core asks of the sync server: when a book leaves this device, who
// takes an owner's book over, handing it over, deleting it on the server and taking
// this device off it; and a cloud book's stored objects, wake-ups and to-do hints.
// `OfflineCloudSync` answers without a server: nothing that needs one can be done
// ("connect"); `ServerCloudSync` (state/sync/) reaches the book's server.
#include <QCoro/QCoroTask>
#include <optional>
#include <string>
#include <vector>

#include "domain/crypto/book_crypto.h"
#include "domain/records/book.h"
#include "domain/sync/doc_buckets.h"
#include "domain/sync/sync_book_args.h"
#include "domain/sync/sync_objects.h"
#include "domain/sync/sync_state_queries.h"

namespace voma {

// A code word, or none for success.
using CloudWord = std::optional<std::string>;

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
  // Registers this owner's device on the book's server with every bucket it
  // serves (header, its access list, the catalog, the accounts), making the keys
  // still missing; none once the server holds them.
  virtual QCoro::Task<CloudWord> ensureOwnerBuckets(Book, std::vector<std::string>, std::string) {
    co_return std::string("connect");
  }
  // The book's sync state says this device joined it from an invite.
  virtual QCoro::Task<bool> isJoined(std::string bookId) = 0;

  // --- what a round reads before it starts and closes after its push ---------
  // The book's sync state in one reading; nothing without a server's state. A
  // state that cannot be read throws.
  virtual QCoro::Task<std::optional<SyncBookFacts>> bookFacts(std::string) { co_return std::nullopt; }
  // Clears the mark of a joined book's first pull once that pull ended.
  virtual QCoro::Task<void> finishJoinPull(std::string) { co_return; }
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
