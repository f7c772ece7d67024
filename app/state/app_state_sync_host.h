/*
 * Lets sync rounds read and change the app's state through the SyncHost interface without knowing
 * AppState itself. A round asks for a book's standing, takes its records through roundArgs, stamps
 * catalog rows, and hands pulled records back through applyPulled and the batch hooks. Most calls
 * go straight to the state or one of its parts, so answers reflect the moment of the call and may
 * differ after a suspension. Catalog stamping needs an order: applyCatalogStamps takes stamps in
 * the sequence catalogRows produced, with the rows unchanged in between.
 */
#pragma once
// The state's side of `SyncHost`: reads and writes the state's own rows.
#include <memory>

#include "state/sync/pulled/pulled_records.h"
#include "state/sync/sync_host.h"

namespace voma {

// Declared only, which keeps the large state header out of this one; inline bodies here can
// therefore bind the reference but not use its members.
class AppState;

// Keeps no copy of book data. Its own members are the reference to the state, the applier of
// pulled records and the file steps.
class StateSyncHost : public SyncHost {
 public:
  // Only the reference is stored, so the state must outlive this host and every hook made from it.
  explicit StateSyncHost(AppState& state) : state_(state) {}

  bool isCloudBook(const std::string& bookId) const override;
  bool isLocalBook(const std::string& bookId) const override;
  bool isLoaded(const std::string& bookId) const override;
  bool isLocked() const override;
  std::string currentBookId() const override;
  bool pushesCatalog(const std::string& bookId) const override;
  bool ownsBook(const std::string& bookId) const override;
  bool foreignClosedDoc(const std::string& bookId, const std::string& key) const override;
  bool hasRemovedNotice(const std::string& bookId) const override;
  void releaseBook(const std::string& bookId) override;
  void pulse() override;
  void notify() override;
  void roundEnded(const std::string& bookId, bool complete) override;
  QSettings& preferences() override;
  Pending persistOutbox() override;
  void trackWrite(const Pending& write) override;
  std::shared_ptr<CloudSync> cloud() override;
  SyncBookArgs roundArgs(const std::string& bookId, CloudSyncPhase phase) override;
  std::vector<CatalogRow> catalogRows(const std::string& bookId) const override;
  void applyCatalogStamps(const std::string& bookId, const std::vector<std::int64_t>& stamps) override;
  Json catalogPlain(const std::string& bookId) const override;
  // Hands out a reference to the state's own list, so changes made through it take effect at once.
  std::vector<Tx>& transactions() override;
  PullBatchHooks pullBatchHooks() override;
  QCoro::Task<void> applyPulled(const std::string& bookId, const Json& record, PullBatchWriter& batch,
                                const std::function<void(const std::vector<std::string>&)>& queueRemote) override;
  void forgetUnseenTxs(const std::string& bookId, PullBatchWriter& batch) override;
  bool keysAccount(const std::string& bookId, const std::string& accountId) const override;
  void notePushed(const std::string& bookId, const std::map<std::string, std::string>& digests) override;
  bool transferForbids(const std::string& bookId) const override;
  bool transferTakesOver(const std::string& bookId) override;
  QCoro::Task<SyncReport> takeFreshBookId(std::string bookId, bool maintain, bool pullFirst, SyncReport report) override;
  RoundMembership* membership() override;

  // One round's view of the book (app_state_sync_round.cpp).
  void noteSyncFacts(const std::string& bookId, const SyncBookFacts& facts) override;
  std::vector<std::string> seedKeys(const std::string& bookId, const SyncBaseline& baseline,
                                    const std::vector<SyncVoid>& voids) override;
  void armJoinPull(const std::string& bookId) override;
  void noteJoinPull(const std::string& bookId, std::int64_t done, std::int64_t total) override;
  void noteUploadStage(const std::string& bookId, BookUploadStage stage) override;
  TransferProgress* uploadProgress(const std::string& bookId) override;
  QCoro::Task<> settleCloudInitializing(std::string bookId) override;
  void clearOpening(const std::string& bookId) override;
  LiveDigests liveDigests(const std::string& bookId) override;
  LiveEntries liveEntries(const std::string& bookId) override;
  std::optional<Book> bookRecord(const std::string& bookId) const override;
  std::vector<BookDoc> docsOf(const std::string& bookId) const override;
  std::vector<std::string> wakeDevices(const std::string& bookId, const BookDoc& doc) const override;
  OwnBuckets ownBuckets(const std::string& bookId) const override;
  std::optional<std::vector<Account>> liveAccounts(const std::string& bookId) const override;
  std::optional<std::string> accessPrint(const std::string& bookId) const override;
  // Dereferenced without a test, which holds because files_ starts filled and setFileSteps never
  // stores null.
  RoundFileSteps& fileSteps() override { return *files_; }
  // The file steps of rounds; without them, `NoRoundFiles`.
  void setFileSteps(std::unique_ptr<RoundFileSteps> files) {
    files_ = files ? std::move(files) : std::make_unique<NoRoundFiles>();
  }

 private:
  // Defined in the source file; code that includes only this header cannot hold or inspect the
  // pointers inside.
  struct Rows;
  Rows rowsOf(const std::string& bookId) const;
  void addAccessMaterial(SyncBookArgs& args) const;
  // Being a reference, it lets const methods reach mutable state: rowsOf is const and still
  // returns pointers through which stamps are written.
  AppState& state_;
  PulledRecords pulled_;
  std::unique_ptr<RoundFileSteps> files_ = std::make_unique<NoRoundFiles>();
};

}  // namespace voma
