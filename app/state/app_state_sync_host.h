#pragma once
// The state's side of `SyncHost`: reads and writes the state's own rows.
#include <memory>

#include "state/sync/pulled/pulled_records.h"
#include "state/sync/sync_host.h"

namespace voma {

class AppState;

class StateSyncHost : public SyncHost {
 public:
  explicit StateSyncHost(AppState& state) : state_(state) {}

  bool isCloudBook(const std::string& bookId) const override;
  bool isLocalBook(const std::string& bookId) const override;
  bool isLoaded(const std::string& bookId) const override;
  bool isLocked() const override;
  std::string currentBookId() const override;
  bool pushesCatalog(const std::string& bookId) const override;
  bool foreignClosedDoc(const std::string& bookId, const std::string& key) const override;
  bool hasRemovedNotice(const std::string& bookId) const override;
  void releaseBook(const std::string& bookId) override;
  void pulse() override;
  void notify() override;
  void roundEnded(const std::string& bookId, bool complete) override;
  QSettings& preferences() override;
  Pending persistOutbox() override;
  std::shared_ptr<CloudSync> cloud() override;
  SyncBookArgs roundArgs(const std::string& bookId, CloudSyncPhase phase) override;
  std::vector<CatalogRow> catalogRows(const std::string& bookId) const override;
  void applyCatalogStamps(const std::string& bookId, const std::vector<std::int64_t>& stamps) override;
  Json catalogPlain(const std::string& bookId) const override;
  std::vector<Tx>& transactions() override;
  PullBatchHooks pullBatchHooks() override;
  QCoro::Task<void> applyPulled(const std::string& bookId, Json record, PullBatchWriter& batch,
                                std::function<void(const std::vector<std::string>&)> queueRemote) override;
  void forgetUnseenTxs(const std::string& bookId, PullBatchWriter& batch) override;
  bool keysAccount(const std::string& bookId, const std::string& accountId) const override;
  void notePushed(const std::string& bookId, const std::map<std::string, std::string>& digests) override;
  bool transferForbids(const std::string& bookId) const override;
  bool transferTakesOver(const std::string& bookId) override;
  QCoro::Task<SyncReport> takeFreshBookId(std::string bookId, bool maintain, bool pullFirst, SyncReport report) override;
  RoundMembership* membership() override;

 private:
  struct Rows;
  Rows rowsOf(const std::string& bookId) const;
  void addAccessMaterial(SyncBookArgs& args) const;
  AppState& state_;
  PulledRecords pulled_;
};

}  // namespace voma
