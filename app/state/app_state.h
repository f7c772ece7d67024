#pragma once
// The one application state object of the process, and the only writer of the
// preferences, the vault and the network. It loads, keeps the rows the subsystems
// share, the write chains, notification and the vault and secret-store handles,
// and assembles the subsystems (state/<subsystem>/), which screens reach through
// one accessor each. Nothing else is added here without a reason in its comment.
#include <QObject>
#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <string>
#include <utility>
#include <vector>

#include "domain/records/account.h"
#include "domain/records/account_draft.h"
#include "domain/crypto/app_lock_secrets.h"
#include "domain/platform/hardware_auth.h"
#include "domain/records/book.h"
#include "domain/crypto/book_crypto.h"
#include "domain/access/book_doc.h"
#include "domain/records/book_features.h"
#include "domain/records/book_feedback.h"
#include "domain/vault/book_payloads.h"
#include "domain/vault/book_store.h"
#include "domain/records/category.h"
#include "domain/records/compose_shortcut.h"
#include "domain/figures/dashboard.h"
#include "state/sync_status.h"
#include "domain/records/device_profile.h"
#include "domain/access/doc_pipeline.h"
#include "domain/figures/figures.h"
#include "state/figure_walk.h"
#include "domain/money/fx.h"
#include "domain/records/local_profile.h"
#include "domain/names/member_label.h"
#include "domain/records/merchant.h"
#include "domain/records/op_record.h"
#include "domain/records/owner_device.h"
#include "domain/access/permission_group.h"
#include "domain/access/self_member.h"
#include "domain/records/person.h"
#include "domain/records/reimburse_payee.h"
#include "domain/records/tx.h"
#include "state/cloud_sync.h"
#include "state/completer.h"
#include "state/docs/doc_host.h"
#include "state/devices/device_host.h"
#include "state/members/join_host.h"
#include "state/ledger_views.h"
#include "state/owned_task.h"
#include "state/pending.h"
#include "state/sync/pulled/pulled_state.h"
#include "state/transfer/transfer_host.h"
#include "state/transfer/transfer_progress.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/write_chain.h"

class QSettings;

namespace voma {

class SecretStore;
class CloudFiles;
class BookCatalog;
class BookOpening;
class BookSetup;
class BookLedger;
class BookMembers;
class BookActivity;
class AppProfile;
class AppLock;
class DocDesk;
class DocInbox;
class UserChoices;
class WindowsUpdater;
class SavedClouds;
class BookRekey;
class BookTransfers;
class OwnerDeviceDesk;
class CloudIdentity;
class BookPeers;
class MemberInvites;
class BookJoin;

// Where the state finds its stores. Every field left empty means the real one:
// the user's preference store, the vault in the platform's folders with the
// process-wide secure store, and the stand-ins of the parts not built yet.
struct AppStateEnv {
  std::optional<QString> preferencesFile;  // an INI file instead of the user's store
  std::optional<BookStorePaths> vaultPaths;
  std::shared_ptr<SecretStore> secrets;
  std::shared_ptr<SyncCoordination> sync;
  std::shared_ptr<LedgerViews> views;
  std::shared_ptr<CloudSync> cloud;
};

struct TxIdScan;

class AppState : public QObject, private StateCore, private BookHolding, private KeyHost, private LedgerHost,
                 private OpeningHost, private DeviceHost, private JoinHost, private DocHost,
                 private PulledHost, private TransferHost {
  Q_OBJECT
  Q_MOC_INCLUDE("state/catalog/book_catalog.h")
  Q_MOC_INCLUDE("state/catalog/book_opening.h")
  Q_MOC_INCLUDE("state/setup/book_setup.h")
  Q_MOC_INCLUDE("state/ledger/book_ledger.h")
  Q_MOC_INCLUDE("state/members/book_members.h")
  Q_MOC_INCLUDE("state/profile/app_profile.h")
  Q_MOC_INCLUDE("state/profile/app_lock.h")
  Q_MOC_INCLUDE("state/update/windows_updater.h")
  // The subsystems, one each: screens call the one that owns an operation.
  Q_PROPERTY(voma::BookCatalog* catalog READ catalogObject CONSTANT)
  Q_PROPERTY(voma::BookOpening* opening READ openingObject CONSTANT)
  Q_PROPERTY(voma::BookSetup* setup READ setupObject CONSTANT)
  Q_PROPERTY(voma::BookLedger* ledger READ ledgerObject CONSTANT)
  Q_PROPERTY(voma::BookMembers* members READ membersObject CONSTANT)
  Q_PROPERTY(voma::AppProfile* profile READ profileObject CONSTANT)
  Q_PROPERTY(voma::AppLock* appLock READ appLockObject CONSTANT)
  Q_PROPERTY(voma::WindowsUpdater* updates READ updatesObject CONSTANT)
  Q_PROPERTY(int appearancePulse READ appearancePulse NOTIFY appearanceChanged)
  Q_PROPERTY(int syncPulse READ syncPulse NOTIFY syncStatusChanged)
  // What waits for this member in the open book: its inbox and the hints of documents not pulled yet.
  Q_PROPERTY(int inboxCount READ currentInboxCount NOTIFY changed)

  // First of all members: the names of the rows below refer into it.
  BookRows rows_;

 public:
  ~AppState() override;

  // Builds the state of the process. Start-up awaits it before any page exists;
  // a failure here ends start-up on the error screen.
  static QCoro::Task<std::unique_ptr<AppState>> load(AppStateEnv env = {});

  // --- subsystems -----------------------------------------------------------
  // The catalog: creating books, changing their face, removing and leaving them.
  BookCatalog& catalog() const { return *catalog_; }
  BookCatalog* catalogObject() const { return catalog_.get(); }
  // Which book is current, opening it in the background, and what of it could not be read.
  BookOpening& opening() const { return *opening_; }
  BookOpening* openingObject() const { return opening_.get(); }
  // The book's accounts, categories, merchants, rates, features and approval routes.
  BookSetup& setup() const { return *setup_; }
  BookSetup* setupObject() const { return setup_.get(); }
  // Posting, editing and deleting entries, and their attachment files.
  BookLedger& ledger() const { return *ledger_; }
  BookLedger* ledgerObject() const { return ledger_.get(); }
  // Who is who in each book, what each one may do, the access material for sync.
  BookMembers& members() const { return *members_; }
  BookMembers* membersObject() const { return members_.get(); }
  // This user's name and look, the saved payees and clouds sealed with them, theme and language.
  AppProfile& profile() const { return *profile_; }
  AppProfile* profileObject() const { return profile_.get(); }
  // The app lock: turning it on and off, locking, unlocking, recovery and the wipe.
  AppLock& appLock() const { return *appLock_; }
  AppLock* appLockObject() const { return appLock_.get(); }
  // The book's history as the activity log lists it, and the records of one subject.
  BookActivity& activity() const { return *activity_; }
  // The application's own updates: the feed, the downloaded installer, installing.
  WindowsUpdater& updates() const { return *updates_; }
  WindowsUpdater* updatesObject() const { return updates_.get(); }
  // The shared core as the subsystems see it, read only: for rules outside the
  // state that take the narrow interfaces instead of the whole state.
  const StateCore& core() const { return *this; }

  // --- notification -------------------------------------------------------
  // Tells listeners now, or once when the outermost hold ends.
  void notifyListeners() override;
  // Runs an action with notifications held; returns its result or rethrows its error.
  template <class T>
  QCoro::Task<T> holdNotify(std::function<QCoro::Task<T>()> action);
  void pingAppearance() override;
  void pingSync();
  int appearancePulse() const { return appearancePulse_; }
  int syncPulse() const { return syncPulse_; }

  // --- books --------------------------------------------------------------
  // The current book, else the first catalog book, else a placeholder; never nothing.
  Book book() const override;
  const Book* bookById(const std::string& id) const override;
  std::vector<Category> categoriesOf(const std::string& bookId) const;
  void ensureLedgerDefaults() override;
  // Appends change records not yet in the book's history; false when none was new.
  bool keepOps(const std::string& bookId, const std::vector<OpRecord>& records) override;
  static std::string oneLine(const std::string& text);
  bool isLocked() const override;

  // --- identifiers --------------------------------------------------------
  std::string nextId(const std::string& prefix) override;
  std::string freshBookId() override;
  // Whoever replaces a list of records wholesale, or inserts into the middle of
  // one, says so here; appends are noticed by themselves.
  void markIdsStale() override { idMark_.stale = true; }
  void markRowIdsStale(const std::string& list) override { idMark_.lists[list].count = 0; }

  // --- writes -------------------------------------------------------------
  Pending persistCatalog() override;
  Pending persistBook(const std::string& bookId, BookWriteOptions options = {}) override;
  std::optional<BookConfigPayload> configOf(const std::string& bookId) const;
  Pending persistTx(const Tx& tx) override;
  Pending forgetTx(const Tx& tx) override;
  QCoro::Task<> persistTxRows(std::string bookId) override;
  using WriteProgress = std::function<void(std::int64_t done, std::int64_t total)>;
  Pending persistPulledTxs(std::vector<Tx> txs, WriteProgress onProgress = {}, bool requireDurable = false);
  void trackWrite(const Pending& write) override;
  // Completes when everything queued so far has completed; fails with the first failure.
  Pending flushPendingWrites();  // also writes again what failed to be written
  // Flushes and waits at most this long; true when everything was written.
  bool flushBeforeQuit(int milliseconds);
  void setInForeground(bool foreground) override;
  void persistDash();
  QCoro::Task<> persistLedger();

  // --- fields every screen reads (catalog and contents) ---------------------
  DeviceProfile device;
  std::string deviceCardText;
  std::vector<Book>& books = rows_.books;
  // The rows the subsystems share live in rows_; these names reach them.
  std::vector<Account>& accounts = rows_.accounts;
  std::vector<Category>& categories = rows_.categories;
  std::vector<Merchant>& merchants = rows_.merchants;
  std::vector<Tx>& transactions = rows_.transactions;
  std::vector<ReimbursePayee> reimbursePayees;
  std::vector<SavedCloud> savedClouds;
  std::vector<DashCard> dashCards;
  std::string& currentBookId = rows_.currentBookId;
  TimePoint month{};

  // --- look-ups ---------------------------------------------------------------
  // Look-ups over the loaded books; none of them writes or notifies.
  std::optional<Account> account(const std::string& accountId) const;
  std::vector<Account> bookAccounts(const std::string& bookId) const;
  std::vector<Account> accountsOf(const std::string& bookId) const;
  std::optional<Category> category(const std::optional<std::string>& categoryId) const;
  std::optional<Merchant> merchantById(const std::optional<std::string>& merchantId) const;
  std::vector<Merchant> merchantsOf(const std::string& bookId) const;
  BookFx fxOf(const std::string& bookId) const;
  BookFeatures featuresOf(const std::string& bookId) const;
  BookFeatures features() const { return featuresOf(currentBookId); }
  // The current book's approval document with the id.
  std::optional<BookDoc> docById(const std::optional<std::string>& docId) const;

  // --- approval documents -----------------------------------------------------
  // Owned by DocDesk (state/docs/doc_desk.h) and DocInbox (state/docs/doc_inbox.h).
  // Every action answers at once: false changes nothing.
  DocDesk& docDesk() const { return *docDesk_; }
  DocInbox& docInbox() const { return *inbox_; }
  // Hands an entry that needs approval to its route; none when refused.
  std::optional<BookDoc> submitDoc(const DocSubmission& submission) override;
  // The open book's inbox count, for the badge.
  int currentInboxCount() const;
  Q_INVOKABLE int inboxCountOf(const QString& bookId) const;
  // Recounts every book (the book drawer asks when it opens).
  Q_INVOKABLE void startInboxRecount();

  // --- shortcuts, AI settings and payees ---------------------------------------
  // Owned by UserChoices (state/user_choices.h).
  UserChoices& choices() const { return *choices_; }

  // --- change records ----------------------------------------------------------
  // Builds a change record of this device's member in the open book; the caller keeps it.
  OpRecord op(const std::string& action, const std::string& scope, const OpFields& fields = {}) override;

  // Whether a removed-book notice of the book waits for the user (the catalog's).
  bool removalPendingFor(const std::string& bookId) const override;

  // --- books held here -------------------------------------------------------
  // A book's contents are decrypted when it is opened (BookOpening) and dropped
  // when another book is opened (app_state_release.cpp); book keys in app_state_keys.cpp.
  bool bookContentsReady(const std::string& bookId) const override { return loaded_.contains(bookId); }
  bool bookModeKnown(const std::string& bookId) const { return modeKnown_.contains(bookId); }
  bool isCloudBook() const { return book().mode != BookMode::local; }
  // The first saved cloud at this address, compared normalised.
  const SavedCloud* savedCloudByUrl(const std::string& url) const;

  // --- report and dashboard figures -----------------------------------------
  // Every figure covers the current book, the entries this member may see and the
  // accounts its rights cover; amounts in base-currency minor units.
  TimeRange rangeOf(DashPeriod period) const;
  FlowTotals flowOf(DashPeriod period);
  std::vector<Tx> monthTx();
  std::vector<DayFlow> monthDailyFlow();
  std::vector<CategorySlice> categoryRank(std::optional<int> month, TxType type, int year);
  std::vector<CategorySlice> monthCategoryRank(TxType type);
  std::vector<CategorySlice> counterpartRank(CounterpartKind kind);
  std::optional<std::int64_t> corpPaymentCents(std::optional<int> month, int year);
  bool netWorthApproximate();
  std::int64_t visibleNetWorthBase();
  // Each account's balance over every entry of the book, whatever the member may see.
  const std::map<std::string, std::int64_t>& currentBalances();
  bool hasCardType(DashCardType type) const;
  bool hasSpanDash() const;
  bool hasTodayDash() const;
  QCoro::Task<> addDashCard(DashCardType type, std::optional<std::vector<DashPeriod>> periods = std::nullopt);
  QCoro::Task<> removeDashCard(std::string id);
  QCoro::Task<> setDashPeriods(std::string id, std::vector<DashPeriod> periods);
  QCoro::Task<> reorderDashCards(int oldIndex, int newIndex);

  // --- sync status ----------------------------------------------------------
  // What the sync coordination tells of a book's sync; see app_state_sync_status.cpp.
  // Without a coordination that reports status, a book has never synced and
  // nothing waits.
  const SyncStatusSource* syncStatus() const override;
  // Runs (or joins) the sync of a book; "connect" when nothing can run it.
  QCoro::Task<SyncRunOutcome> syncBook(std::string bookId) override;
  // Runs (or joins) the sync of the open book and ends with it; failures are the
  // sync layer's to report.
  QCoro::Task<> syncCurrentBook();
  // The approval documents of the open book.
  const std::vector<BookDoc>& bookDocs() const { return bookDocs_; }
  std::optional<BookDoc> docById(const std::string& id) const;

  // --- saved clouds, re-keying and book transfers ------------------------------
  // Owned by SavedClouds, BookRekey and BookTransfers (state/transfer/).
  SavedClouds& savedCloudDesk() const { return *savedClouds_; }
  BookTransfers& transfers() const override { return *transfers_; }
  BookRekey& rekeys() const override { return *rekey_; }

  // --- owner devices, cloud identity and key distribution ----------------------
  // Owned by OwnerDeviceDesk, CloudIdentity and BookPeers (state/devices/).
  OwnerDeviceDesk& ownerDeviceDesk() const { return *ownerDeviceDesk_; }
  BookPeers& bookPeers() const { return *bookPeers_; }

  // --- device invitations and joining ------------------------------------------
  // Owned by MemberInvites and BookJoin (state/members/).
  MemberInvites& memberInvites() override;
  BookJoin& bookJoin();
  // --- attachment files, covers and transfer progress ---------------------------
  // Uploads, covers and document files of cloud books (state/sync/files/), and
  // what a running transfer shows (state/transfer/transfer_progress.h).
  CloudFiles& cloudFiles() { return *cloudFiles_; }
  // What applying pulled records and the cloud files work on.
  PulledState pulledState();
  TransferProgress& transferProgress() override { return transferProgress_; }
  const TransferProgress& transferProgress() const { return transferProgress_; }
  // Closes the notice of a finished upload.
  void dismissBookUploadCompletion() { transferProgress_.dismissUploadDone(); }
  AttachmentChecks& attachmentChecks() override { return *attachmentChecks_; }

  BookStore* store() const override { return store_.get(); }
  QSettings& preferences() const override { return *prefs_; }
  bool started() const override { return started_; }
  bool inForeground() const override { return inForeground_; }
  // The catalog text as stored when it could not be read in full; kept aside
  // under "book_catalog_unreadable" so that nothing of it is lost.
  bool catalogReadDamaged() const { return catalogDamaged_; }
  // The preferences file could not be read in full at load and was set aside:
  // true once, for the shell to tell the user.
  bool takePreferencesDamagedNotice() { return std::exchange(prefsDamagedNotice_, false); }

 signals:
  void changed();
  void appearanceChanged();
  void syncStatusChanged();
  // A queued write failed. Rows of posted, edited or deleted entries are written
  // again before the next transaction write and at every flush; nothing else is.
  void writeFailed(const QString& what, const QString& error);

 private:
  friend struct AppStateTestAccess;  // tests look at the private rows
  friend class StateSyncHost;        // the sync coordination's view of the state
  std::unique_ptr<OwnerDeviceDesk> ownerDeviceDesk_;
  std::unique_ptr<CloudIdentity> cloudIdentity_;
  std::unique_ptr<BookPeers> bookPeers_;
  // Sync rounds: the two-device test harness puts a joined book in place.
  friend struct TwoDevicesAccess;
  std::unique_ptr<BookMembers> members_;
  std::unique_ptr<BookCatalog> catalog_;
  std::unique_ptr<BookSetup> setup_;
  std::unique_ptr<AppProfile> profile_;
  std::unique_ptr<AppLock> appLock_;
  std::unique_ptr<BookLedger> ledger_;
  std::unique_ptr<BookActivity> activity_;
  std::unique_ptr<BookOpening> opening_;
  std::unique_ptr<SavedClouds> savedClouds_;
  std::unique_ptr<BookRekey> rekey_;
  std::unique_ptr<BookTransfers> transfers_;
  std::unique_ptr<DocDesk> docDesk_;
  std::unique_ptr<DocInbox> inbox_;
  std::unique_ptr<UserChoices> choices_;
  std::unique_ptr<WindowsUpdater> updates_;
  // Device invitations and joining; made when first asked for.
  std::shared_ptr<MemberInvites> memberInvites_;  // shared: this header never sees the type whole
  std::shared_ptr<BookJoin> bookJoin_;
  AppState();

  // Every coroutine of the state takes `const LifeWatch alive = lifetime_.watch();`
  // before its first co_await and calls `alive.check();` after each one, in catch (...)
  // handlers too: a task may resume after the state is gone. Background work starts
  // through startTask_, which hands the work its watch.
  Lifetime lifetime_;
  Pending startTask_(std::function<QCoro::Task<>(LifeWatch alive)> work);

  // Rows of the loaded books, kept by the state's topics.
  std::map<std::string, std::vector<Person>>& membersByBook_ = rows_.members;
  std::vector<OwnerDevice>& ownerDevices_ = rows_.ownerDevices;
  std::vector<ComposeShortcut>& shortcuts_ = rows_.shortcuts;
  std::vector<PermissionGroup>& permGroups_ = rows_.groups;
  std::vector<DocPipeline>& pipelines_ = rows_.pipelines;
  std::vector<BookDoc>& bookDocs_ = rows_.docs;
  std::map<std::string, BookFeatures>& bookFeatures_ = rows_.features;
  std::map<std::string, BookFx>& bookFx_ = rows_.fx;
  std::map<std::string, std::vector<OpRecord>>& opRecords_ = rows_.history;
  std::set<std::string> joinedBooks_;
  std::set<std::string> keeperBooks_;  // joined books whose keys this device keeps for the owner
  std::set<std::string> loaded_;
  std::set<std::string> modeKnown_;
  std::map<std::string, std::int64_t> revConfig_;
  std::map<std::string, std::int64_t> revLedger_;
  std::map<std::string, Bytes> bmk_;
  std::map<std::string, Pending> settleWrites_;
  std::int64_t seq_ = 100;


  // --- what the subsystems reach of the core (app_state_core.cpp) -------------
  BookRows& rows() override { return rows_; }
  const BookRows& rows() const override { return rows_; }
  std::string baseCurrencyOf(const std::string& bookId) const override;
  void keepRecord(const std::string& bookId, const std::string& action, const std::string& scope,
                  const OpFields& fields) override;
  void configChanged(const std::string& bookId, const std::vector<std::string>& keys,
                     BookWriteOptions writes) override;
  QCoro::Task<> persistLedgerOf(std::string bookId) override;
  SyncCoordination& sync() override { return *sync_; }
  std::shared_ptr<SyncCoordination> sharedSync() const override { return sync_; }
  CloudSync& cloud() override { return *cloud_; }
  Json catalogPlain(const std::string& bookId) const override;
  void persistLedgerSoon() override;
  void accountDeleted(const std::string& bookId, const std::string& accountId) override;
  void dropAccountEverywhere_(const std::string& bookId, const std::string& accountId);
  SecretStore& secrets() const override { return secrets_(); }
  const DeviceProfile& thisDevice() const override { return device; }
  const std::string& thisDeviceCard() const override { return deviceCardText; }
  bool isJoinedBook(const std::string& bookId) const override { return joinedBooks_.contains(bookId); }
  bool keepsKeysFor(const std::string& bookId) const override { return keeperBooks_.contains(bookId); }
  bool livesOnServer(const std::string& bookId) const override { return livesOnServer_(bookId); }
  SelfProfile selfProfile() const override;

  // --- what the profile and the app lock reach of the core (app_state_key_host.cpp)
  BookStore* vault() const override { return store_.get(); }
  const std::vector<Book>& heldBooks() const override { return books; }
  std::map<std::string, Bytes>& bookKeys() override { return bmk_; }
  QCoro::Task<std::optional<Bytes>> storedBookKey(std::string bookId) override { return loadStoredBmk_(std::move(bookId)); }
  void writeStoredConfig(const std::string& bookId, const Bytes& key, const Json& config) override;
  void renameDevice(const std::string& name) override { device.name = name; }
  std::vector<ReimbursePayee>& payees() override { return reimbursePayees; }
  std::vector<SavedCloud>& clouds() override { return savedClouds; }
  Pending startTask(std::function<QCoro::Task<>(LifeWatch alive)> work) override { return startTask_(std::move(work)); }
  bool appLockOn() const override;
  const std::optional<Bytes>& appKey() const override;
  Pending flushWrites() override { return flushPendingWrites(); }
  QCoro::Task<> dropBookPinLocks() override;
  void releaseAllBooks() override { releaseAllBooks_(); }
  void reopenCurrentBook() override;
  QCoro::Task<> bindCloudIdentity() override { return bindCloudIdentity_(); }
  QCoro::Task<> dropBookLocal(std::string bookId) override { return dropBookLocal_(std::move(bookId)); }

  // --- what the device code and joining reach of the core ----------------------
  DeviceProfile& deviceRecord() override { return device; }
  std::string& deviceCardRecord() override { return deviceCardText; }
  std::set<std::string> loadedBooks() const override { return loaded_; }
  Pending rewriteTxRows(std::vector<Tx> txs) override { return persistPulledTxs(std::move(txs)); }
  std::shared_ptr<CloudSync> sharedCloud() const override { return cloud_; }

  // --- what the approval documents reach of the core (app_state_docs.cpp) ------
  LifeWatch stateWatch() const override { return lifetime_.watch(); }
  std::optional<Pending> lastConfigWrite(const std::string& bookId) const override;
  Pending queueSettlement(const std::string& bookId, std::function<QCoro::Task<>()> work) override;
  std::int64_t nextLedgerRev(const std::string& bookId) override { return ++revLedger_[bookId]; }

  // --- what the transfers reach of the core (app_state_transfer.cpp) ------------
  TransferState transferState();
  bool bookStays(const std::string& bookId) const override { return bookStays_(bookId); }
  Pending writeTxRowsDurably(std::vector<Tx> txs) override { return persistPulledTxs(std::move(txs), {}, true); }
  QCoro::Task<> persistLocks() override { return persistLocks_(); }
  PerBookMemory perBookMemory() override;

  // --- figures ----------------------------------------------------------------
  // The walk every figure shares, kept until the next notification, book switch
  // or change of the entry or account list. A posted, edited or deleted entry
  // notes its change before notifying; the notifications that follow only such
  // notes are applied to the walk instead of walking again.
  struct FigureCache {
    std::unique_ptr<FigureWalk> walk;
    std::uint64_t notifyGen = 0;
    const Tx* data = nullptr;
    std::size_t size = 0;
    std::size_t accountCount = 0;
    std::vector<TxChange> pending;  // one per notification since notifyGen
  };
  FigureWalk& figureWalk_();
  // Called before the notification of one entry's change; `dataBefore` and
  // `sizeBefore` describe the entry list before it.
  void noteTxChange(TxChange change, const Tx* dataBefore, std::size_t sizeBefore) override;
  std::string baseCurrencyOf_(const std::string& bookId) const;
  FigureCache figureCache_;
  std::uint64_t notifyGen_ = 1;

  // notification
  void beginHold_() { ++notifyHolds_; }
  void endHold_();

  // books
  void seedShell_();
  void seedCategories_();
  Person selfAsOwner_() const;
  void markLoaded_(const std::string& bookId);
  void releaseOthers_(const std::string& keepBookId);

  // identifiers
  void liftSeq_();
  void adoptTxIdScan_(TxIdScan scan);
  // Keep the id mark current after an entry changed in place or left the list.
  void noteTxIdsOf(const Tx& tx) override;
  void noteTxRemoved(std::size_t place) override;

  // writes
  Pending enqueueReported_(WriteChain& chain, const QString& what, std::function<QCoro::Task<>()> work);
  // A write that stores the state as it is when it runs: calls made while one
  // waits to begin join it, so a burst of changes ends in one write.
  Pending enqueueJoined_(std::optional<Pending>& waiting, WriteChain& chain, const QString& what,
                         std::function<QCoro::Task<>()> work);
  QString catalogText_() const;
  QCoro::Task<> writeCatalog_();
  void persistCatalogSoon_();
  QCoro::Task<> writeBook_(std::string bookId, BookConfigPayload payload, std::optional<std::vector<BookDoc>> docs,
                           std::optional<std::vector<ComposeShortcut>> shortcuts, bool requireDurable);
  QCoro::Task<> writeTxRow_(Tx tx, bool gone);
  QCoro::Task<> writePulledTxs_(std::vector<Tx> txs, WriteProgress onProgress, bool requireDurable);

  // the outbox (app_state_outbox.cpp)
  bool isCloudBook_(const std::string& bookId) const;
  // A book in the catalog that is not kept on this device only: it may collect outbox keys.
  bool livesOnServer_(const std::string& bookId) const;
  void enqueue_(const std::string& bookId, const std::vector<std::string>& keys);
  Pending persistOutbox_();
  void enqueueKeys(const std::string& bookId, const std::vector<std::string>& keys) override { enqueue_(bookId, keys); }
  Pending persistOutbox() override { return persistOutbox_(); }

  // start-up
  QCoro::Task<> loadWith_(std::unique_ptr<BookStore> vault, std::optional<std::string> catalogText);
  void applyPrefsShell_();
  void mintLocalIdentity_();
  void openCatalog_(const std::string& text);
  Book bookFromCatalog_(const Json& item);
  QCoro::Task<> dropLocalCloudTrail_();
  void loadShortcuts_();
  void loadLedger_();
  void noteSeededBooks_();
  QCoro::Task<> migrateToVault_();
  // Loaders of other topics (locks, cloud identity): each reads its own keys.
  void loadLocks_();
  QCoro::Task<> bindCloudIdentity_();
  QCoro::Task<> persistLocks_();

  // the books' own PIN locks (app_state_book_locks.cpp)
  void readBookLocks_();
  SecretStore& secrets_() const;
  std::vector<std::string> pinOn_;
  std::map<std::string, bool> bookBio_;
  std::map<std::string, std::int64_t> bookGraceSec_;
  std::map<std::string, bool> bookDestroyOnFail_;
  std::map<std::string, std::int64_t> bookFailCount_;
  std::map<std::string, std::int64_t> bookLockUntil_;

  // what the catalog reaches of the books held here (app_state_core.cpp)
  void holdNewBook(const std::string& bookId) override;
  QCoro::Task<> dropCoverBlob(std::string bookId) override;
  void stopOpening(const std::string& bookId) override;
  void forgetJoin(const std::string& bookId) override;
  void reportWriteFailure(const QString& what, const QString& error) override { emit writeFailed(what, error); }

  // dropping a book's local data (app_state_drop.cpp)
  QCoro::Task<> dropBookLocal_(std::string bookId);
  void purgeBookPlain_(const std::string& bookId);
  std::set<std::string> droppingBooks_;  // their local data is being deleted: no key is handed out
  std::shared_ptr<CloudSync> cloud_;
  static std::shared_ptr<CloudSync> serverCloud_(const AppState& state, std::shared_ptr<SecretStore> secrets);

  // book keys
  // The key in memory, else the stored one, else a new one for a book that has
  // nothing sealed yet; none while locked. A slot that does not open, or rows
  // without a slot, fail with "locked": such a key is never replaced.
  QCoro::Task<std::optional<Bytes>> ensureBmk_(std::string bookId);
  // The book is in the catalog and no removal of it is pending or running.
  bool bookStays_(const std::string& bookId) const;
  // The stored key or none (slot missing or not opening, or locked).
  QCoro::Task<std::optional<Bytes>> loadStoredBmk_(std::string bookId);
  // Whether a book without a usable key still has something sealed: a slot or rows.
  QCoro::Task<bool> bookKeyLost_(std::string bookId);

  // what opening a book reaches of the core (app_state_release.cpp)
  void publishNow_();
  void releaseBookPlain_(const std::string& bookId);
  void releaseAllBooks_();
  QCoro::Task<std::optional<Bytes>> bookKey(std::string bookId) override { return ensureBmk_(std::move(bookId)); }
  QCoro::Task<bool> bookKeyLost(std::string bookId) override { return bookKeyLost_(std::move(bookId)); }
  bool anyRemovalPending() const override;
  void refreshTodo() override;
  void noteJoined(const std::string& bookId) override { joinedBooks_.insert(bookId); }
  void markLoaded(const std::string& bookId) override { markLoaded_(bookId); }
  void markModeKnown(const std::string& bookId) override { modeKnown_.insert(bookId); }
  void holdOpened(const std::string& bookId) override;
  void releaseOthers(const std::string& keepBookId) override { releaseOthers_(keepBookId); }
  void releaseContents(const std::string& bookId) override { releaseBookPlain_(bookId); }
  void adoptTxIds(TxIdScan scan) override;
  void liftIds() override { liftSeq_(); }
  void publishNow() override { publishNow_(); }

  std::unique_ptr<QSettings> prefs_;
  std::unique_ptr<BookStore> store_;
  std::shared_ptr<SyncCoordination> sync_;
  std::unique_ptr<SyncHost> syncHost_;
  std::optional<Pending> outboxWriteWaiting_;   // a queued outbox write that has not begun
  std::optional<Pending> catalogWriteWaiting_;  // a queued catalog write that has not begun
  // The catalog text in the preferences file; none before it was read or after a failed write.
  std::optional<QString> catalogOnDisk_;
  bool catalogOnDiskRead_ = false;
  std::shared_ptr<LedgerViews> views_;

  WriteChain catalogChain_;
  WriteChain outboxChain_;
  WriteChain txChain_;
  std::map<std::string, WriteChain> bookChains_;
  std::map<std::string, Pending> persistTail_;  // the last configuration write per book
  std::vector<Pending> trackedWrites_;

  // The high-water mark of id numbers in memory: lists are scanned from where the
  // last scan stopped, so minting does not read every id each time.
  struct ListMark {
    std::size_t count = 0;
    std::string lastId;
  };
  struct IdMark {
    bool stale = true;
    std::int64_t above = 0;  // one more than the highest number seen
    std::map<std::string, ListMark> lists;
    std::unordered_set<std::string> txIds;
  };
  IdMark idMark_;

  bool catalogDamaged_ = false;
  bool prefsDamagedNotice_ = false;
  bool catalogSoon_ = false;
  bool started_ = false;
  bool inForeground_ = true;
  int notifyHolds_ = 0;
  bool notifyPending_ = false;
  bool syncPulsePending_ = false;
  int appearancePulse_ = 0;
  int syncPulse_ = 0;

  // attachment files, covers and transfer progress
  std::unique_ptr<CloudFiles> cloudFiles_;
  std::unique_ptr<AttachmentChecks> attachmentChecks_;
  TransferProgress transferProgress_{[this] { notifyListeners(); }};
};

template <class T>
QCoro::Task<T> AppState::holdNotify(std::function<QCoro::Task<T>()> action) {
  const LifeWatch alive = lifetime_.watch();
  beginHold_();
  std::exception_ptr error;
  if constexpr (std::is_void_v<T>) {
    try {
      co_await action();
    } catch (...) {
      error = std::current_exception();
    }
    alive.check();
    endHold_();
    if (error) std::rethrow_exception(error);
  } else {
    std::optional<T> result;
    try {
      result.emplace(co_await action());
    } catch (...) {
      error = std::current_exception();
    }
    alive.check();
    endHold_();
    if (error) std::rethrow_exception(error);
    co_return std::move(*result);
  }
}

}  // namespace voma
