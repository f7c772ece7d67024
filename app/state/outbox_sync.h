#pragma once
// The outbox of cloud books until books sync: queue keys, attachment uploads and
// deletions, and transaction voids are kept and stored in the preferences
// ("sync_outbox", "sync_voids") so that they survive a restart; nothing is sent.
#include <string>
#include <vector>

#include "state/sync_coordination.h"
#include "state/sync_status.h"

namespace voma {

class OutboxSync : public NoSyncCoordination, public SyncStatusSource {
 public:
  void loadFromPreferences(QSettings& preferences) override;
  void dequeue(const std::string& bookId, const std::vector<std::string>& keys) override;
  void wantUpload(const std::string& bookId, const std::string& bucketId, const std::vector<TxFile>& files) override;
  void queueFileDrop(const SyncFileDrop& drop) override;
  void queueVoid(const SyncVoid& item) override;
  void writeOutbox(QSettings& preferences) override;
  void writeVoids(QSettings& preferences) override;
  void dropGoneAccountKeys(const std::string& bookId, const std::vector<Account>& accounts) override;

  // The book's keys in queue order, without the book prefix.
  std::vector<std::string> queueOf(const std::string& bookId) const;
  const std::vector<SyncFileUp>& ups() const { return ups_; }
  const std::vector<SyncFileDrop>& drops() const { return drops_; }
  const std::vector<SyncVoid>& voids() const { return voids_; }

  // The status of a book that never reaches a server: no run, never synced, no
  // error, and what waits in its outbox; a run asked for cannot connect.
  bool isSyncVisible(const std::string&) const override { return false; }
  std::optional<std::int64_t> lastSyncOf(const std::string&) const override { return std::nullopt; }
  std::optional<std::string> syncErrorOf(const std::string&) const override { return std::nullopt; }
  std::optional<SyncFailNotice> syncFailOf(const std::string&) const override { return std::nullopt; }
  std::vector<std::string> pendingSyncKeys(const std::string& bookId) const override;
  std::optional<std::string> pendingUploadBucket(const std::string& bookId, const std::string& fileId) const override;
  std::optional<SyncVoid> pendingVoid(const std::string& bookId, const std::string& txId) const override;
  QCoro::Task<SyncRunOutcome> runSync(std::string bookId) override;

 protected:
  void queueKeys(const std::string& bookId, const std::vector<std::string>& keys) override;

 private:
  std::vector<std::string> queue_;  // book id, TAB, key; in insertion order
  std::vector<SyncFileUp> ups_;
  std::vector<SyncFileDrop> drops_;
  std::vector<SyncVoid> voids_;
};

}  // namespace voma
