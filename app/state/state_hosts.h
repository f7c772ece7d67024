/*
 * Gives ten host interfaces one implementation over a single AppState, so callers that come in
 * through different interfaces share the same rows, revision counters, locks and sync queue. Short
 * forwards stand in the class, while longer sequences, such as what follows a deleted account, are
 * in the source file. Several accessors hand out references into the live state: a change made
 * through them is visible at once, but by itself it is neither written nor announced. The caller
 * follows it with the persist, enqueue and notify calls offered here.
 */
#pragma once
// The narrow interfaces the subsystems reach the shared core through, all kept by
// one object that forwards to the state. The subsystems see only the interface
// each one is given; the state's header names none of them. Only the files that
// assemble the subsystems include this.
#include "state/app_state.h"
#include "state/devices/device_host.h"
#include "state/docs/doc_host.h"
#include "state/figures/figure_walk.h"
#include "state/members/join_host.h"
#include "state/sync/pulled/pulled_state.h"
#include "state/transfer/transfer_host.h"
#include "state/tx_id_scan.h"
#include "state/tx_places.h"

namespace voma {

// Where two of these interfaces declare the same function, the one override below answers for
// both, so a change of its behaviour reaches the users of both. A signature changed in one
// interface alone needs an override of its own.
class StateHosts final : public StateCore,
                         public BookHolding,
                         public KeyHost,
                         public LedgerHost,
                         public OpeningHost,
                         public DeviceHost,
                         public JoinHost,
                         public DocHost,
                         public PulledHost,
                         public TransferHost {
 public:
  // Keeps a reference and takes no ownership, so the state has to outlive this object.
  explicit StateHosts(AppState& state) : s_(state) {}

  // Both overloads give the live rows and no copy; references into them last only as long as the
  // rows stay in place.
  BookRows& rows() override { return s_.rows_; }
  const BookRows& rows() const override { return s_.rows_; }
  std::string baseCurrencyOf(const std::string& bookId) const override;
  bool bookContentsReady(const std::string& bookId) const override { return s_.bookContentsReady(bookId); }
  // A read-only view of the same record that deviceRecord() gives out for writing.
  const DeviceProfile& thisDevice() const override { return s_.device; }
  const std::string& thisDeviceCard() const override { return s_.deviceCardText; }
  const Book* bookById(const std::string& bookId) const override { return s_.bookById(bookId); }
  // Answered from the set that noteJoined fills and forgetJoin empties.
  bool isJoinedBook(const std::string& bookId) const override { return s_.joinedBooks_.contains(bookId); }
  bool keepsKeysFor(const std::string& bookId) const override { return s_.keeperBooks_.contains(bookId); }
  bool livesOnServer(const std::string& bookId) const override { return s_.livesOnServer_(bookId); }
  bool removalPendingFor(const std::string& bookId) const override { return s_.removalPendingFor(bookId); }
  SelfProfile selfProfile() const override;
  void ensureLedgerDefaults() override { s_.ensureLedgerDefaults(); }
  std::string nextId(const std::string& prefix) override { return s_.nextId(prefix); }
  void markIdsStale() override { s_.markIdsStale(); }
  void markRowIdsStale(const std::string& list) override { s_.markRowIdsStale(list); }
  void keepRecord(const std::string& bookId, const std::string& action, const std::string& scope,
                  const OpFields& fields) override;
  void notifyListeners() override { s_.notifyListeners(); }
  std::uint64_t notifications() const override { return s_.notifications_; }
  Pending persistBook(const std::string& bookId, BookWriteOptions options) override {
    return s_.persistBook(bookId, options);
  }
  // Hands the write to the state without awaiting it here; a caller that needs it finished has to
  // await its own Pending.
  void trackWrite(const Pending& write) override { s_.trackWrite(write); }
  void configChanged(const std::string& bookId, const std::vector<std::string>& keys, BookWriteOptions writes) override;
  QCoro::Task<> persistLedgerOf(std::string bookId) override;
  void persistLedgerSoon() override;
  SyncCoordination& sync() override { return *s_.sync_; }
  void enqueueKeys(const std::string& bookId, const std::vector<std::string>& keys) override {
    s_.enqueue_(bookId, keys);
  }
  Pending persistOutbox() override { return s_.persistOutbox_(); }
  // A plain reference for use within a call. Code that must keep the client alive across a
  // suspension takes sharedCloud() instead.
  CloudSync& cloud() override { return *s_.cloud_; }
  Json catalogPlain(const std::string& bookId) const override { return s_.catalogPlain(bookId); }
  void accountDeleted(const std::string& bookId, const std::string& accountId) override;
  QSettings& preferences() const override { return s_.preferences(); }
  SecretStore& secrets() const override { return s_.secrets(); }
  BookStore* store() const override { return s_.store(); }
  std::string freshBookId() override { return s_.freshBookId(); }
  Pending persistCatalog() override { return s_.persistCatalog(); }
  void holdNewBook(const std::string& bookId) override;
  // The id is moved along because the work goes on after this call has returned. An empty optional
  // means there is no key to work with, so the caller has to test it.
  QCoro::Task<std::optional<Bytes>> bookKey(std::string bookId) override { return s_.keys_.ensure(std::move(bookId)); }
  QCoro::Task<> dropCoverBlob(std::string bookId) override;
  void stopOpening(const std::string& bookId) override;
  void forgetJoin(const std::string& bookId) override;
  QCoro::Task<> dropBookLocal(std::string bookId) override { return s_.dropBookLocal_(std::move(bookId)); }
  // Raises the state's own signal, so those connected to the state hear of failures met in the
  // subsystems.
  void reportWriteFailure(const QString& what, const QString& error) override { emit s_.writeFailed(what, error); }
  // Reads the owning pointer directly: it is null until the loader has put the vault in place, and
  // the state keeps the ownership.
  BookStore* vault() const override { return s_.store_.get(); }
  const std::vector<Book>& heldBooks() const override { return s_.books; }
  // The live key map, not a copy: an entry added or erased here changes what the state itself
  // holds.
  std::map<std::string, Bytes>& bookKeys() override { return s_.keys_.inMemory(); }
  QCoro::Task<std::optional<Bytes>> storedBookKey(std::string bookId) override {
    return s_.keys_.loadStored(std::move(bookId));
  }
  void writeStoredConfig(const std::string& bookId, const Bytes& key, const Json& config) override;
  // Changes the name in memory only; writing it is left to the caller.
  void renameDevice(const std::string& name) override { s_.device.name = name; }
  std::vector<ReimbursePayee>& payees() override { return s_.reimbursePayees; }
  std::vector<SavedCloud>& clouds() override { return s_.savedClouds; }
  void pingAppearance() override { s_.pingAppearance(); }
  // The work is given a LifeWatch so that it can check, after a suspension, that the state is
  // still there before touching it.
  Pending startTask(std::function<QCoro::Task<>(LifeWatch alive)> work) override {
    return s_.startTask_(std::move(work));
  }
  bool appLockOn() const override { return s_.appLockOn(); }
  const std::optional<Bytes>& appKey() const override { return s_.appKey(); }
  Pending flushWrites() override { return s_.flushPendingWrites(); }
  bool inForeground() const override { return s_.inForeground(); }
  void setInForeground(bool foreground) override { s_.setInForeground(foreground); }
  QCoro::Task<> dropBookPinLocks() override;
  void releaseAllBooks() override { s_.releaseAllBooks_(); }
  void reopenCurrentBook() override;
  QCoro::Task<> bindCloudIdentity() override { return s_.bindCloudIdentity_(); }
  OpRecord op(const std::string& action, const std::string& scope, const OpFields& fields) override {
    return s_.op(action, scope, fields);
  }
  // Unlike keepRecord, this passes on the result and takes several records in one call.
  bool keepOps(const std::string& bookId, const std::vector<OpRecord>& records) override {
    return s_.keepOps(bookId, records);
  }
  Pending persistTx(const Tx& tx) override { return s_.persistTx(tx); }
  Pending forgetTx(const Tx& tx) override { return s_.forgetTx(tx); }
  void noteTxChange(TxChange change, const Tx* dataBefore, std::size_t sizeBefore) override {
    s_.noteTxChange(std::move(change), dataBefore, sizeBefore);
  }
  void noteTxIdsOf(const Tx& tx) override { s_.idMark_.noteTxIdsOf(tx); }
  void noteTxRemoved(std::size_t place) override { s_.idMark_.noteTxRemoved(place, s_.transactions); }
  bool isLocked() const override { return s_.isLocked(); }
  std::optional<BookDoc> submitDoc(const DocSubmission& submission) override;
  QCoro::Task<bool> bookKeyLost(std::string bookId) override { return s_.keys_.lost(std::move(bookId)); }
  bool anyRemovalPending() const override;
  void refreshTodo() override { s_.refreshTodo(); }
  // Adds to the joined set only and leaves keeperBooks_ alone, whereas forgetJoin clears the book
  // from both.
  void noteJoined(const std::string& bookId) override { s_.joinedBooks_.insert(bookId); }
  void markLoaded(const std::string& bookId) override { s_.markLoaded_(bookId); }
  void markModeKnown(const std::string& bookId) override { s_.modeKnown_.insert(bookId); }
  void holdOpened(const std::string& bookId) override;
  void releaseOthers(const std::string& keepBookId) override { s_.releaseOthers_(keepBookId); }
  void releaseContents(const std::string& bookId) override { s_.releaseBookPlain_(bookId); }
  void adoptTxIds(TxIdScan scan) override;
  void adoptTxPlaces(TxPlaces places) override;
  void liftIds() override { s_.liftSeq_(); }
  QCoro::Task<> persistTxRows(std::string bookId) override { return s_.persistTxRows(std::move(bookId)); }
  void publishNow() override { s_.publishNow_(); }
  // Returned by value: changing the result does not change the state's book.
  Book book() const override { return s_.book(); }
  DeviceProfile& deviceRecord() override { return s_.device; }
  std::string& deviceCardRecord() override { return s_.deviceCardText; }
  // A copy, so a caller can walk it while books are being loaded or released.
  std::set<std::string> loadedBooks() const override { return s_.loaded_; }
  // Same path as writeTxRowsDurably, but with the default arguments of persistPulledTxs.
  Pending rewriteTxRows(std::vector<Tx> txs) override { return s_.persistPulledTxs(std::move(txs)); }
  std::shared_ptr<CloudSync> sharedCloud() const override { return s_.cloud_; }
  MemberInvites& memberInvites() override { return s_.memberInvites(); }
  QCoro::Task<SyncRunOutcome> syncBook(std::string bookId) override { return s_.syncBook(std::move(bookId)); }
  // Take the watch before the first suspension; one taken afterwards would already have to reach
  // through a state that may be gone.
  LifeWatch stateWatch() const override { return s_.lifetime_.watch(); }
  bool started() const override { return s_.started(); }
  std::optional<Pending> lastConfigWrite(const std::string& bookId) const override;
  Pending queueSettlement(const std::string& bookId, std::function<QCoro::Task<>()> work) override;
  // Counts up before returning, so a call uses up a number even if no write follows. A book at 7
  // gets 8; a book without an entry starts at 0 and gets 1. The new count is kept in memory here
  // and not stored.
  std::int64_t nextLedgerRev(const std::string& bookId) override { return ++s_.revLedger_[bookId]; }
  // Shares the ownership, so the coordination stays alive for a holder that outlasts the state;
  // sync() gives no such hold.
  std::shared_ptr<SyncCoordination> sharedSync() const override { return s_.sync_; }
  bool bookStays(const std::string& bookId) const override { return s_.bookStays_(bookId); }
  // Passes true as the last argument, where rewriteTxRows leaves the default; the list is moved
  // in, so the caller's copy is spent if it was moved here too.
  Pending writeTxRowsDurably(std::vector<Tx> txs) override { return s_.persistPulledTxs(std::move(txs), {}, true); }
  QCoro::Task<> persistLocks() override { return s_.persistLocks_(); }
  const SyncStatusSource* syncStatus() const override { return s_.syncStatus(); }
  PerBookMemory perBookMemory() override;
  BookTransfers& transfers() const override { return s_.transfers(); }
  BookRekey& rekeys() const override { return s_.rekeys(); }
  AttachmentChecks& attachmentChecks() override { return s_.attachmentChecks(); }
  TransferProgress& transferProgress() override { return s_.transferProgress(); }

 private:
  // A reference cannot be null or pointed elsewhere, so one object serves one state for its whole
  // life.
  AppState& s_;
};

}  // namespace voma
