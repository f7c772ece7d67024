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
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "domain/vault/book_payloads.h"
#include "domain/vault/book_store.h"
#include "state/sync_status.h"
#include "domain/records/reimburse_payee.h"
#include "state/cloud_sync.h"
#include "state/book_keys.h"
#include "state/id_mark.h"
#include "state/ledger_views.h"
#include "state/pending.h"
#include "state/profile/book_pin_locks.h"
#include "state/run_held.h"
#include "state/sync/pulled/pulled_state.h"
#include "state/transfer/transfer_host.h"
#include "state/transfer/transfer_progress.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/state_writes.h"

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
class BookFigures;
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
class StateHosts;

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

class AppState : public QObject {
  Q_OBJECT
  Q_MOC_INCLUDE("state/catalog/book_catalog.h")
  Q_MOC_INCLUDE("state/catalog/book_opening.h")
  Q_MOC_INCLUDE("state/setup/book_setup.h")
  Q_MOC_INCLUDE("state/ledger/book_ledger.h")
  Q_MOC_INCLUDE("state/members/book_members.h")
  Q_MOC_INCLUDE("state/figures/book_figures.h")
  Q_MOC_INCLUDE("state/profile/app_profile.h")
  Q_MOC_INCLUDE("state/profile/app_lock.h")
  Q_MOC_INCLUDE("state/update/windows_updater.h")
  // The subsystems, one each: screens call the one that owns an operation.
  Q_PROPERTY(voma::BookCatalog* catalog READ catalogObject CONSTANT)
  Q_PROPERTY(voma::BookOpening* opening READ openingObject CONSTANT)
  Q_PROPERTY(voma::BookSetup* setup READ setupObject CONSTANT)
  Q_PROPERTY(voma::BookLedger* ledger READ ledgerObject CONSTANT)
  Q_PROPERTY(voma::BookMembers* members READ membersObject CONSTANT)
  Q_PROPERTY(voma::BookFigures* figures READ figuresObject CONSTANT)
  Q_PROPERTY(voma::AppProfile* profile READ profileObject CONSTANT)
  Q_PROPERTY(voma::AppLock* appLock READ appLockObject CONSTANT)
  Q_PROPERTY(voma::WindowsUpdater* updates READ updatesObject CONSTANT)
  Q_PROPERTY(int appearancePulse READ appearancePulse NOTIFY appearanceChanged)
  Q_PROPERTY(int syncPulse READ syncPulse NOTIFY syncStatusChanged)

  // First of all members: the names of the rows below refer into it.
  BookRows rows_;
  // The interfaces the subsystems are given; made before and gone after all of them.
  friend class StateHosts;
  std::unique_ptr<StateHosts> hosts_;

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
  // The board's and the reports' figures, the board's cards and the month shown.
  BookFigures& figures() const { return *figures_; }
  BookFigures* figuresObject() const { return figures_.get(); }
  // The application's own updates: the feed, the downloaded installer, installing.
  WindowsUpdater& updates() const { return *updates_; }
  WindowsUpdater* updatesObject() const { return updates_.get(); }
  // The shared core as the subsystems see it, read only: for rules outside the
  // state that take the narrow interfaces instead of the whole state.
  const StateCore& core() const;

  // --- notification -------------------------------------------------------
  // Tells listeners now, or once when the outermost hold ends.
  void notifyListeners();
  // Runs an action with notifications held; returns its result or rethrows its error.
  template <class T>
  QCoro::Task<T> holdNotify(std::function<QCoro::Task<T>()> action) {
    return runHeld<T>(lifetime_.watch(), [this] { beginHold_(); }, [this] { endHold_(); }, std::move(action));
  }
  void pingAppearance();
  void pingSync();
  int appearancePulse() const { return appearancePulse_; }
  int syncPulse() const { return syncPulse_; }

  // --- books --------------------------------------------------------------
  // The current book, else the first catalog book, else a placeholder; never nothing.
  Book book() const;
  const Book* bookById(const std::string& id) const;
  std::vector<Category> categoriesOf(const std::string& bookId) const;
  void ensureLedgerDefaults();
  // Appends change records not yet in the book's history; false when none was new.
  bool keepOps(const std::string& bookId, const std::vector<OpRecord>& records);
  bool isLocked() const;

  // --- identifiers --------------------------------------------------------
  std::string nextId(const std::string& prefix);
  std::string freshBookId();
  // Whoever replaces a list of records wholesale, or inserts into the middle of
  // one, says so here; appends are noticed by themselves.
  void markIdsStale() { idMark_.markStale(); }
  void markRowIdsStale(const std::string& list) { idMark_.markListStale(list); }
  std::size_t idRowsRead() const { return idMark_.rowsRead(); }

  // --- writes -------------------------------------------------------------
  Pending persistCatalog();
  Pending persistBook(const std::string& bookId, BookWriteOptions options = {});
  std::optional<BookConfigPayload> configOf(const std::string& bookId) const;
  Pending persistTx(const Tx& tx);
  Pending forgetTx(const Tx& tx);
  QCoro::Task<> persistTxRows(std::string bookId);
  using WriteProgress = std::function<void(std::int64_t done, std::int64_t total)>;
  Pending persistPulledTxs(std::vector<Tx> txs, WriteProgress onProgress = {}, bool requireDurable = false);
  // The same for entries the caller also keeps (to put back should the write fail).
  Pending persistPulledTxs(std::shared_ptr<const std::vector<Tx>> txs, WriteProgress onProgress = {},
                           bool requireDurable = false);
  void trackWrite(const Pending& write);
  // Completes when everything queued so far has completed; fails with the first failure.
  Pending flushPendingWrites();  // also writes again what failed to be written
  // Flushes and waits at most this long; true when everything was written.
  bool flushBeforeQuit(int milliseconds);
  void setInForeground(bool foreground);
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
  std::string& currentBookId = rows_.currentBookId;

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

  // --- shortcuts, AI settings and payees ---------------------------------------
  // Owned by UserChoices (state/user_choices.h).
  UserChoices& choices() const { return *choices_; }

  // --- change records ----------------------------------------------------------
  // Builds a change record of this device's member in the open book; the caller keeps it.
  OpRecord op(const std::string& action, const std::string& scope, const OpFields& fields = {});

  // Whether a removed-book notice of the book waits for the user (the catalog's).
  bool removalPendingFor(const std::string& bookId) const;

  // --- books held here -------------------------------------------------------
  // A book's contents are decrypted when it is opened (BookOpening) and dropped
  // when another book is opened (app_state_release.cpp); book keys in state/book_keys.h.
  bool bookContentsReady(const std::string& bookId) const { return loaded_.contains(bookId); }
  bool bookModeKnown(const std::string& bookId) const { return modeKnown_.contains(bookId); }
  bool isCloudBook() const { return book().mode != BookMode::local; }
  // The first saved cloud at this address, compared normalised.
  const SavedCloud* savedCloudByUrl(const std::string& url) const;

  // --- sync status ----------------------------------------------------------
  // What the sync coordination tells of a book's sync; see app_state_sync_status.cpp.
  // Without a coordination that reports status, a book has never synced and
  // nothing waits.
  const SyncStatusSource* syncStatus() const;
  // Runs (or joins) the sync of a book; "connect" when nothing can run it.
  QCoro::Task<SyncRunOutcome> syncBook(std::string bookId);
  // Runs (or joins) the sync of the open book and ends with it; failures are the
  // sync layer's to report.
  QCoro::Task<> syncCurrentBook();
  // The approval documents of the open book.
  const std::vector<BookDoc>& bookDocs() const { return rows_.docs; }
  std::optional<BookDoc> docById(const std::string& id) const;

  // --- saved clouds, re-keying and book transfers ------------------------------
  // Owned by SavedClouds, BookRekey and BookTransfers (state/transfer/).
  SavedClouds& savedCloudDesk() const { return *savedClouds_; }
  BookTransfers& transfers() const { return *transfers_; }
  BookRekey& rekeys() const { return *rekey_; }

  // --- owner devices, cloud identity and key distribution ----------------------
  // Owned by OwnerDeviceDesk, CloudIdentity and BookPeers (state/devices/).
  OwnerDeviceDesk& ownerDeviceDesk() const { return *ownerDeviceDesk_; }
  BookPeers& bookPeers() const { return *bookPeers_; }

  // --- device invitations and joining ------------------------------------------
  // Owned by MemberInvites and BookJoin (state/members/).
  MemberInvites& memberInvites();
  BookJoin& bookJoin();
  // --- attachment files, covers and transfer progress ---------------------------
  // Uploads, covers and document files of cloud books (state/sync/files/), and
  // what a running transfer shows (state/transfer/transfer_progress.h).
  CloudFiles& cloudFiles() { return *cloudFiles_; }
  // What applying pulled records and the cloud files work on.
  PulledState pulledState();
  TransferProgress& transferProgress() { return transferProgress_; }
  const TransferProgress& transferProgress() const { return transferProgress_; }
  AttachmentChecks& attachmentChecks() { return *attachmentChecks_; }

  BookStore* store() const { return store_.get(); }
  QSettings& preferences() const { return *prefs_; }
  bool started() const { return started_; }
  bool inForeground() const { return inForeground_; }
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
  std::unique_ptr<BookFigures> figures_;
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

  // What this device keeps of each book besides its rows: how it holds it, revisions, keys.
  std::set<std::string> joinedBooks_;
  std::set<std::string> keeperBooks_;  // joined books whose keys this device keeps for the owner
  std::set<std::string> loaded_;
  std::set<std::string> modeKnown_;
  std::map<std::string, std::int64_t> revConfig_;
  std::map<std::string, std::int64_t> revLedger_;
  std::int64_t seq_ = 100;

  // What the subsystems reach through StateHosts and the state itself uses too.
  Json catalogPlain(const std::string& bookId) const;
  void dropAccountEverywhere_(const std::string& bookId, const std::string& accountId);
  SecretStore& secrets() const;
  bool appLockOn() const;
  const std::optional<Bytes>& appKey() const;
  TransferState transferState();

  // The figures and the activity log take in one entry's change before its notification.
  void noteTxChange(TxChange change, const Tx* dataBefore, std::size_t sizeBefore);

  // notification
  void beginHold_() { ++notifyHolds_; }
  void endHold_();

  // books
  void markLoaded_(const std::string& bookId);
  void releaseOthers_(const std::string& keepBookId);

  // identifiers
  void liftSeq_();

  // writes
  QString catalogText_() const;
  QCoro::Task<> writeCatalog_();
  void persistCatalogSoon_();
  QCoro::Task<> writeBook_(std::string bookId, BookConfigPayload payload, std::optional<std::vector<BookDoc>> docs,
                           std::optional<std::vector<ComposeShortcut>> shortcuts, bool requireDurable);
  QCoro::Task<> writeTxRow_(Tx tx, bool gone);
  QCoro::Task<> writePulledTxs_(std::shared_ptr<const std::vector<Tx>> txs, WriteProgress onProgress,
                                bool requireDurable);

  // the outbox (app_state_outbox.cpp)
  bool isCloudBook_(const std::string& bookId) const;
  // A book in the catalog that is not kept on this device only: it may collect outbox keys.
  bool livesOnServer_(const std::string& bookId) const;
  void enqueue_(const std::string& bookId, const std::vector<std::string>& keys);
  Pending persistOutbox_();

  // start-up (state_loader.cpp): what load() reads and in which order
  friend class StateLoader;
  QCoro::Task<> bindCloudIdentity_();
  QCoro::Task<> persistLocks_();

  BookPinLocks pinLocks_;

  // dropping a book's local data (app_state_drop.cpp)
  QCoro::Task<> dropBookLocal_(std::string bookId);
  void purgeBookPlain_(const std::string& bookId);
  std::set<std::string> droppingBooks_;  // their local data is being deleted: no key is handed out
  std::shared_ptr<CloudSync> cloud_;

  // book keys (app_state_keys.cpp says what they depend on)
  BookKeys keys_{lifetime_, keyNeeds_()};
  BookKeys::Needs keyNeeds_();
  // The book is in the catalog and no removal of it is pending or running.
  bool bookStays_(const std::string& bookId) const;

  // what opening a book reaches of the core (app_state_release.cpp)
  void publishNow_();
  void releaseBookPlain_(const std::string& bookId);
  void releaseAllBooks_();
  void refreshTodo();

  std::unique_ptr<QSettings> prefs_;
  std::unique_ptr<BookStore> store_;
  std::shared_ptr<SyncCoordination> sync_;
  std::unique_ptr<SyncHost> syncHost_;
  // The catalog text in the preferences file; none before it was read or after a failed write.
  std::optional<QString> catalogOnDisk_;
  bool catalogOnDiskRead_ = false;
  std::shared_ptr<LedgerViews> views_;

  StateWrites writes_{lifetime_, [this](const QString& what, const QString& error) { emit writeFailed(what, error); }};

  IdMark idMark_;

  bool catalogDamaged_ = false;
  bool prefsDamagedNotice_ = false;
  bool catalogSoon_ = false;
  bool started_ = false;
  bool inForeground_ = true;
  int notifyHolds_ = 0;
  std::uint64_t notifications_ = 0;
  bool notifyPending_ = false;
  bool syncPulsePending_ = false;
  int appearancePulse_ = 0;
  int syncPulse_ = 0;

  // attachment files, covers and transfer progress
  std::unique_ptr<CloudFiles> cloudFiles_;
  std::unique_ptr<AttachmentChecks> attachmentChecks_;
  TransferProgress transferProgress_{[this] { notifyListeners(); }};
};

}  // namespace voma
