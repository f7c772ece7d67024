#pragma once
// What the state core asks of the sync coordination: loading its bookkeeping at
// start-up, forgetting a book's sync traces, and the tick and pushes that follow
// local changes. The program's is `CloudCoordination` (sync/cloud_coordination.h);
// `NoSyncCoordination` keeps nothing and schedules nothing.
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/records/account.h"
#include "domain/records/book.h"
#include "domain/crypto/book_crypto.h"
#include "domain/sync/sync_outbox_items.h"
#include "domain/sync/sync_report.h"
#include "domain/records/tx.h"

class QSettings;

namespace voma {

class SyncHost;

class SyncCoordination {
 public:
  virtual ~SyncCoordination() = default;

  // Tells whether a book lives on a sync server; the state answers it. Until it
  // is set every book counts as one.
  using ServerBookCheck = std::function<bool(const std::string& bookId)>;
  void setServerBookCheck(ServerBookCheck onServer) { onServer_ = std::move(onServer); }

  // Queues outbox keys of a book and arms its debounced push. A book kept on this
  // device only has nothing to send, so its keys are refused; true when queued.
  bool enqueue(const std::string& bookId, const std::vector<std::string>& keys) {
    if (onServer_ && !onServer_(bookId)) return false;
    queueKeys(bookId, keys);
    return true;
  }

  // The state the coordination serves; none when that state goes away.
  virtual void attach(SyncHost*) {}
  // Locking the app forgets every pending retry and push.
  virtual void cancelSyncTimers() {}
  // Reads the sync bookkeeping kept in the preferences (reached clouds, failure
  // notices, voids, outbox).
  virtual void loadFromPreferences(QSettings& preferences) = 0;
  // Deletes the per-book sync state held in the secure store.
  virtual QCoro::Task<> forgetBook(std::string bookId) = 0;
  // Drops every sync trace of a book that lives only on this device.
  virtual QCoro::Task<> clearCloudMemory(std::string bookId) = 0;
  virtual QCoro::Task<> loadBookTransferIndex() = 0;
  virtual QCoro::Task<> loadSyncBaselines() = 0;
  virtual void stampCatalogEdits(const std::string& bookId, bool adopt) = 0;
  virtual void syncIfEntered(const std::string& bookId) = 0;
  virtual void startSyncTick() = 0;
  virtual void syncTickNow() = 0;
  virtual void wakeIdleSync(const std::optional<std::string>& bookId) = 0;
  // Starts (or joins) the book's round; `maintain` also runs the push side's
  // upkeep when nothing is queued (publishing a changed cover picture).
  virtual void syncBook(const std::string& bookId, bool maintain) = 0;
  virtual bool hasPendingTransfer(const std::string& bookId) const = 0;
  virtual void pushCloudSoon(const std::string& bookId) = 0;
  // Remembers a field of the book's face edited here, so a pull keeps it.
  virtual void noteCatalogEdit(const std::string&, const std::string&) {}
  // Marks a book just put on a server: its server copy is replaced from this one.
  virtual void replaceFromLocal(const std::string&) {}
  // Catalog entries of the book edited here and not pushed yet.
  virtual bool hasCatalogEdits(const std::string&) const { return false; }

  // --- what the ledger hands over -------------------------------------------
  // Outbox keys and items of a cloud book; the state writes the outbox after.
  virtual void dequeue(const std::string& bookId, const std::vector<std::string>& keys) = 0;
  // Queues an upload of every file not queued yet for that book.
  virtual void wantUpload(const std::string& bookId, const std::string& bucketId,
                          const std::vector<TxFile>& files) = 0;
  virtual void queueFileDrop(const SyncFileDrop& drop) = 0;
  virtual void queueVoid(const SyncVoid& item) = 0;
  // Cancels the book's waits and starts its round at once.
  virtual void pushCloud(const std::string& bookId) = 0;
  // Stores the outbox and its voids as they are now, beside and in the
  // preferences, off the UI thread; the state calls it one write after another.
  // A failure throws.
  virtual QCoro::Task<> writeOutbox(QSettings& preferences) = 0;
  // The bytes of an attachment stored on the book's server; none on any failure.
  virtual QCoro::Task<std::optional<Bytes>> getObject(Book book, std::string fileId) = 0;
  // Drops the book's queued "account:" keys of accounts not among its accounts now.
  virtual void dropGoneAccountKeys(const std::string& bookId, const std::vector<Account>& accounts) = 0;
  // A sync round of the book is running; its contents are then kept in memory.
  virtual bool syncRunning(const std::string& bookId) const = 0;
  // This device joined the book from an invite rather than creating it.
  virtual QCoro::Task<bool> isJoined(std::string bookId) = 0;
  // Forgets the book's queued uploads that `drops` picks; true when any went
  // (the state writes the outbox after).
  virtual bool dropUploads(const std::string&, const std::function<bool(const SyncFileUp&)>&) { return false; }
  // The key stands in the book's queue now.
  virtual bool isQueued(const std::string&, const std::string&) const { return false; }
  // The book's queued uploads in queue order, its queued attachment deletions and voids.
  virtual std::vector<SyncFileUp> uploadsOf(const std::string&) const { return {}; }
  virtual std::vector<SyncFileDrop> fileDropsOf(const std::string&) const { return {}; }
  virtual std::vector<SyncVoid> voidsOf(const std::string&) const { return {}; }

  // --- what saved clouds, re-keying and book transfers ask --------------------
  // Runs (or joins) the book's round and answers its report; without a
  // coordination that syncs, "connect".
  virtual QCoro::Task<SyncReport> roundReport(std::string bookId, bool maintain, bool pullFirst) {
    SyncReport report;
    report.status = std::string("connect");
    (void)bookId, (void)maintain, (void)pullFirst;
    co_return report;
  }
  // Completes once the book's running round, if any, has ended; its failure is ignored.
  virtual QCoro::Task<> settleRound(std::string) { co_return; }
  virtual bool hasOutbound(const std::string&) const { return false; }
  virtual std::size_t queuedUploads(const std::string&) const { return 0; }
  virtual void noteSyncFail(const std::string&, const std::vector<std::string>&) {}
  virtual void clearSyncFail(const std::string&) {}

 protected:
  // Keys of a book on a sync server, as `enqueue` lets them through.
  virtual void queueKeys(const std::string& bookId, const std::vector<std::string>& keys) = 0;

 private:
  ServerBookCheck onServer_;
};

class NoSyncCoordination : public SyncCoordination {
 public:
  void loadFromPreferences(QSettings&) override {}
  QCoro::Task<> forgetBook(std::string) override { co_return; }
  QCoro::Task<> clearCloudMemory(std::string) override { co_return; }
  QCoro::Task<> loadBookTransferIndex() override { co_return; }
  QCoro::Task<> loadSyncBaselines() override { co_return; }
  void stampCatalogEdits(const std::string&, bool) override {}
  void syncIfEntered(const std::string&) override {}
  void startSyncTick() override {}
  void syncTickNow() override {}
  void wakeIdleSync(const std::optional<std::string>&) override {}
  void syncBook(const std::string&, bool) override {}
  bool hasPendingTransfer(const std::string&) const override { return false; }
  void pushCloudSoon(const std::string&) override {}
  void dequeue(const std::string&, const std::vector<std::string>&) override {}
  void wantUpload(const std::string&, const std::string&, const std::vector<TxFile>&) override {}
  void queueFileDrop(const SyncFileDrop&) override {}
  void queueVoid(const SyncVoid&) override {}
  void pushCloud(const std::string&) override {}
  QCoro::Task<> writeOutbox(QSettings&) override { co_return; }
  QCoro::Task<std::optional<Bytes>> getObject(Book, std::string) override { co_return std::nullopt; }
  void dropGoneAccountKeys(const std::string&, const std::vector<Account>&) override {}
  bool syncRunning(const std::string&) const override { return false; }
  QCoro::Task<bool> isJoined(std::string) override { co_return false; }

 protected:
  void queueKeys(const std::string&, const std::vector<std::string>&) override {}
};

}  // namespace voma
