#pragma once
// The program's sync coordination: the outbox, the scheduler, the pull batch and
// the catalog bookkeeping of cloud books, wired to the state through `SyncHost`.
// A round pulls (when asked to) and then pushes what is queued through
// `CloudSync::syncBook`, takes finished keys off and records failures.
#include <QElapsedTimer>

#include <memory>
#include <unordered_set>

#include "domain/common/lifetime.h"
#include "domain/sync/doc_buckets.h"
#include "domain/sync/sync_state_queries.h"
#include "state/sync/catalog_stamps.h"
#include "state/sync/cloud_reached.h"
#include "state/sync/pull_batch.h"
#include "state/sync/sync_clock.h"
#include "state/sync/sync_host.h"
#include "state/sync/sync_outbox.h"
#include "state/sync/sync_scheduler.h"
#include "state/sync_coordination.h"
#include "state/sync_status.h"

namespace voma {

class RoundMembership;

class CloudCoordination : public SyncCoordination, public SyncStatusSource {
 public:
  // Without a clock, the wall clock and Qt's timers.
  explicit CloudCoordination(std::unique_ptr<SyncClock> clock = nullptr);
  ~CloudCoordination() override;

  void attach(SyncHost* host) override;

  // --- SyncCoordination ----------------------------------------------------
  void loadFromPreferences(QSettings& preferences) override;
  QCoro::Task<> forgetBook(std::string bookId) override;
  QCoro::Task<> clearCloudMemory(std::string bookId) override;
  QCoro::Task<> loadBookTransferIndex() override { co_return; }
  QCoro::Task<> loadSyncBaselines() override { co_return; }
  void stampCatalogEdits(const std::string& bookId, bool adopt) override;
  void syncIfEntered(const std::string& bookId) override;
  void startSyncTick() override;
  void syncTickNow() override;
  void wakeIdleSync(const std::optional<std::string>& bookId) override;
  void syncBook(const std::string& bookId, bool maintain) override;
  bool hasPendingTransfer(const std::string& bookId) const override;
  void pushCloudSoon(const std::string& bookId) override;
  void noteCatalogEdit(const std::string& bookId, const std::string& entryKey) override;
  void replaceFromLocal(const std::string& bookId) override;
  bool hasCatalogEdits(const std::string& bookId) const override;
  void dequeue(const std::string& bookId, const std::vector<std::string>& keys) override;
  void wantUpload(const std::string& bookId, const std::string& bucketId, const std::vector<TxFile>& files) override;
  void queueFileDrop(const SyncFileDrop& drop) override { outbox_.queueFileDrop(drop); }
  void queueVoid(const SyncVoid& item) override { outbox_.queueVoid(item); }
  void pushCloud(const std::string& bookId) override;
  QCoro::Task<> writeOutbox(QSettings& preferences) override;
  QCoro::Task<std::optional<Bytes>> getObject(Book book, std::string fileId) override;
  void dropGoneAccountKeys(const std::string& bookId, const std::vector<Account>& accounts) override;
  bool syncRunning(const std::string& bookId) const override;
  QCoro::Task<bool> isJoined(std::string bookId) override;
  bool dropUploads(const std::string& bookId, const std::function<bool(const SyncFileUp&)>& drops) override {
    return outbox_.dropUploads(bookId, drops);
  }
  bool isQueued(const std::string& bookId, const std::string& key) const override {
    return outbox_.isQueued(bookId, key);
  }
  std::vector<SyncFileUp> uploadsOf(const std::string& bookId) const override;
  std::vector<SyncFileDrop> fileDropsOf(const std::string& bookId) const override;
  std::vector<SyncVoid> voidsOf(const std::string& bookId) const override;
  void cancelSyncTimers() override;
  QCoro::Task<SyncReport> roundReport(std::string bookId, bool maintain, bool pullFirst) override;
  QCoro::Task<> settleRound(std::string bookId) override;
  bool hasOutbound(const std::string& bookId) const override { return outbox_.hasOutbound(bookId); }
  std::size_t queuedUploads(const std::string& bookId) const override;
  void noteSyncFail(const std::string& bookId, const std::vector<std::string>& keys) override;
  void clearSyncFail(const std::string& bookId) override;

  // --- SyncStatusSource ----------------------------------------------------
  bool isSyncVisible(const std::string& bookId) const override;
  std::optional<std::int64_t> lastSyncOf(const std::string& bookId) const override;
  std::optional<std::string> syncErrorOf(const std::string& bookId) const override;
  std::optional<SyncFailNotice> syncFailOf(const std::string& bookId) const override;
  std::vector<std::string> pendingSyncKeys(const std::string& bookId) const override;
  std::optional<std::string> pendingUploadBucket(const std::string& bookId, const std::string& fileId) const override;
  std::optional<SyncVoid> pendingVoid(const std::string& bookId, const std::string& txId) const override;
  QCoro::Task<SyncRunOutcome> runSync(std::string bookId) override;

  // Queues keys of a book: a local edit, a repair after a pull (`remote`) or the
  // queue's seeding (`seeded`).
  void enqueueKeys(const std::string& bookId, const std::vector<std::string>& keys, bool remote = false,
                   bool seeded = false);
  void recordCatalogIntent(const std::string& bookId);
  // Starts the book's round or joins the running one.
  QCoro::Task<SyncReport> syncBookNow(std::string bookId, bool maintain = true, bool pullFirst = true);
  // The book ended a clean round at least once on this device.
  bool cloudReached(const std::string& bookId) const { return reached_.contains(bookId); }
  SyncOutbox& outbox() { return outbox_; }
  SyncScheduler* scheduler() { return scheduler_.get(); }
  PullBatchWriter* pullBatch() { return pullBatch_.get(); }

 protected:
  void queueKeys(const std::string& bookId, const std::vector<std::string>& keys) override;

 private:
  // The round (cloud_round.cpp).
  QCoro::Task<SyncReport> runRound(std::string bookId, bool maintain, bool pullFirst);
  QCoro::Task<SyncReport> roundBody(std::string bookId, bool maintain, bool pullFirst);
  QCoro::Task<> seedQueue(std::string bookId, bool joined);
  QCoro::Task<SyncReport> pullPhase(std::string bookId, bool joinPull, bool& tolerated);
  QCoro::Task<> refreshFacts(std::string bookId);
  void clearUploadPull(const std::string& bookId);
  void keepBaseline(const std::string& bookId, SyncBaseline baseline);
  QCoro::Task<SyncReport> pushSide(std::string bookId, bool maintain, bool pullFirst);
  // `entries` is given the entries the push copied, for the check of its accepted keys.
  QCoro::Task<SyncReport> pushPhase(std::string bookId, bool skipSent,
                                    std::shared_ptr<const std::vector<Tx>>& entries);
  // `queueKeys` and `stopwatch` outlive the call; the stopwatch counts the UI
  // thread's time in this turn of the event loop so far.
  QCoro::Task<std::vector<Tx>> queuedEntries(std::string bookId, const std::vector<std::string>& queueKeys,
                                             QElapsedTimer& stopwatch);
  QCoro::Task<std::optional<std::string>> takeAccepted(std::string bookId,
                                                       std::shared_ptr<const std::vector<std::string>> doneKeys,
                                                       std::map<std::string, std::string> digests,
                                                       std::shared_ptr<const std::vector<Tx>> pushedEntries);
  std::optional<std::string> liveVoidDigest(const std::string& bookId, const std::string& key) const;
  QCoro::Task<std::optional<std::string>> eraseVoidFiles(Book book, std::string txId);
  QCoro::Task<std::optional<std::string>> eraseDroppedFiles(Book book, std::string txId);
  QCoro::Task<DocSealResult> sealSettledDocs(std::string bookId);
  void wakeSyncedDocs(const std::string& bookId, const std::vector<std::string>& done);
  QCoro::Task<void> membershipAfterPush(RoundMembership& membership, std::string bookId, SyncReport& pushed);
  // The queue around a push and the marks of a clean round (round_queue_steps.cpp).
  void dropUnsendable(const std::string& bookId);
  // The keys of `queue` (the book's queue as just read) and the voids of accounts
  // that are gone leave the outbox; true when anything went.
  bool dropGoneAccountKeysOf(const std::string& bookId, const std::vector<Account>& accounts,
                             const std::vector<std::string>& queue);
  void dropJoinedFace(const std::string& bookId);
  QCoro::Task<> adjustBeforePush(std::string bookId, bool pulled);
  void enqueuePendingFace(const std::string& bookId);
  void dropSettledRepairs(const std::string& bookId);
  QCoro::Task<std::optional<std::string>> refreshAccessAfterDocs(std::string bookId, bool pushedDocs,
                                                                 bool uploaded);
  bool replyRemovesBook(const std::string& bookId, const std::optional<std::string>& word) const;
  void noteRemoved(const std::string& bookId);
  void noteCleanRound(const std::string& bookId, bool aclQueued);
  SchedulerHooks schedulerHooks();
  OutboxRules outboxRules();
  bool canRun(const std::string& bookId) const;
  void observeAll(const std::string& bookId);

  std::unique_ptr<SyncClock> clock_;
  SyncHost* host_ = nullptr;
  SyncOutbox outbox_;
  CatalogStamps stamps_;
  std::unique_ptr<SyncScheduler> scheduler_;
  std::unique_ptr<PullBatchWriter> pullBatch_;
  std::map<std::string, SyncBaseline> baselines_;  // book id → as the last round read it
  std::set<std::string> joined_;  // books this device joined, as the last round read
  // Books just put on a server, seeded by their next round: the keys their
  // switch left to queue, or none when every record is still to be queued.
  std::map<std::string, std::optional<std::vector<std::string>>> seedFromLocal_;
  CloudReached reached_;
  // Books whose accepted keys are being checked: the keys queued meanwhile.
  std::map<std::string, std::unordered_set<std::string>> editedDuringCheck_;
  std::string noticesText_;
  std::string activityText_;
  void loadOutbox(QSettings& preferences);
  QCoro::Task<> storeVoids(QSettings& preferences, std::string text);
  // Writes on the preferences worker, in the order asked; a failure is logged.
  void writeLater(const char* key, std::string text);
  std::size_t journalLines_ = 0;  // lines in the outbox's journal
  // The voids as the preferences hold them; none when unknown after a failed write.
  std::optional<std::string> voidsStored_;
  Lifetime lifetime_;
};

}  // namespace voma
