#pragma once
// What a subsystem of the state may use of the shared core, and nothing more:
// the loaded rows, fresh ids and change records, notification, the ordered writes
// and sync queue that follow a change, and the device-wide stores. AppState is the
// one implementation; a subsystem never sees AppState itself.
#include <QCoro/QCoroTask>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/access/permission_group.h"
#include "domain/common/json.h"
#include "domain/common/lifetime.h"
#include "domain/crypto/book_crypto.h"
#include "domain/records/book.h"
#include "domain/records/device_profile.h"
#include "domain/records/local_profile.h"
#include "state/book_rows.h"
#include "state/pending.h"

class QSettings;
class QString;

namespace voma {

class BookStore;
class CloudSync;
class SecretStore;
class SyncCoordination;
struct DocSubmission;
struct TxChange;
struct TxIdScan;
class TxPlaces;

// The optional fields of a change record.
struct OpFields {
  std::optional<std::int64_t> fromCents;
  std::optional<std::string> fromCurrency;
  std::optional<std::string> subjectId;
  std::optional<std::string> text;
  std::optional<std::int64_t> toCents;
  std::optional<std::string> toCurrency;
  std::optional<std::string> txType;
};

// This device's user as the profile shows it; `saved` is false until one was set.
struct SelfProfile {
  bool saved = false;
  std::string name;
  std::string icon = "user";
  std::int64_t color = LocalProfile::kDefaultColor;
};

struct BookWriteOptions {
  bool requireDurable = false;  // fail with the app-lock error instead of skipping
  bool writeDocs = true;
  bool writeShortcuts = true;
};

class StateCore {
 public:
  virtual BookRows& rows() = 0;
  virtual const BookRows& rows() const = 0;
  // The book's base currency; the open book's for a book not in the catalog.
  virtual std::string baseCurrencyOf(const std::string& bookId) const = 0;
  virtual bool bookContentsReady(const std::string& bookId) const = 0;

  // This device, the catalog and how this device holds each book.
  virtual const DeviceProfile& thisDevice() const = 0;
  // This device's card on sync servers once its identity is bound; empty before.
  virtual const std::string& thisDeviceCard() const = 0;
  virtual const Book* bookById(const std::string& bookId) const = 0;
  virtual bool isJoinedBook(const std::string& bookId) const = 0;
  // A joined book whose keys this device keeps for the owner.
  virtual bool keepsKeysFor(const std::string& bookId) const = 0;
  // In the catalog and not kept on this device only.
  virtual bool livesOnServer(const std::string& bookId) const = 0;
  virtual bool removalPendingFor(const std::string& bookId) const = 0;
  virtual SelfProfile selfProfile() const = 0;
  // Every book in the catalog gets the groups and features it starts with.
  virtual void ensureLedgerDefaults() = 0;

  virtual std::string nextId(const std::string& prefix) = 0;
  // Whoever replaces a list of records wholesale, or inserts into its middle, says so.
  virtual void markIdsStale() = 0;
  // Only that list ("accounts", "categories", "merchants" …) is read again for
  // ids; the entries' scan, the costly one, is kept.
  virtual void markRowIdsStale(const std::string& list) = 0;
  // Appends a change record of the current member to the book's history.
  virtual void keepRecord(const std::string& bookId, const std::string& action, const std::string& scope,
                          const OpFields& fields) = 0;

  // Tells listeners now, or once when the outermost hold ends.
  virtual void notifyListeners() = 0;
  // Counts every notification, held ones too: any change of the rows notifies,
  // so work read across turns knows the rows stayed as it read them.
  virtual std::uint64_t notifications() const = 0;
  virtual Pending persistBook(const std::string& bookId, BookWriteOptions options) = 0;
  // A write whose failure is reported and which the next flush waits for.
  virtual void trackWrite(const Pending& write) = 0;
  // After a change of the book's set-up: notify, write, queue the keys, push at once.
  virtual void configChanged(const std::string& bookId, const std::vector<std::string>& keys,
                             BookWriteOptions writes) = 0;
  // Writes the book's approval routes and documents and queues them for sync.
  virtual QCoro::Task<> persistLedgerOf(std::string bookId) = 0;
  // Writes the open book's ledger in the background; the next flush waits for it.
  virtual void persistLedgerSoon() = 0;
  virtual SyncCoordination& sync() = 0;
  // Queues sync keys of the book and wakes its idle sync.
  virtual void enqueueKeys(const std::string& bookId, const std::vector<std::string>& keys) = 0;
  // Writes the outbox as it is when the write runs.
  virtual Pending persistOutbox() = 0;
  virtual CloudSync& cloud() = 0;
  // The book's catalog record as the sync host writes it.
  virtual Json catalogPlain(const std::string& bookId) const = 0;
  // An account left the book: grants, groups and shortcuts forget it, the book is
  // written and its sync keys follow. The caller has removed the row and kept its record.
  virtual void accountDeleted(const std::string& bookId, const std::string& accountId) = 0;

  virtual QSettings& preferences() const = 0;
  virtual SecretStore& secrets() const = 0;

 protected:
  ~StateCore() = default;
};

// What this device's member may do in a book.
class BookRights {
 public:
  virtual bool managesBook(const std::string& bookId) const = 0;
  virtual ResolvedPerms myPermsIn(const std::string& bookId) const = 0;

 protected:
  ~BookRights() = default;
};

// What the book catalog needs of the core that holds the books on this device:
// the vault and the book keys, which books' contents are in memory, the opening
// on screen, and the wipe of a book's local data.
class BookHolding {
 public:
  virtual BookStore* store() const = 0;
  virtual std::string freshBookId() = 0;
  virtual Pending persistCatalog() = 0;
  // A book made here: its contents are in memory and every other book's are released.
  virtual void holdNewBook(const std::string& bookId) = 0;
  // The key in memory, else the stored one, else a new one; none while locked.
  virtual QCoro::Task<std::optional<Bytes>> bookKey(std::string bookId) = 0;
  // Clears the vault's row of the book's older cover.
  virtual QCoro::Task<> dropCoverBlob(std::string bookId) = 0;
  // The book is leaving: an opening of it ends, and this device no longer holds it as joined.
  virtual void stopOpening(const std::string& bookId) = 0;
  virtual void forgetJoin(const std::string& bookId) = 0;
  // Deletes what this device keeps of the book; fails with the steps that failed.
  virtual QCoro::Task<> dropBookLocal(std::string bookId) = 0;
  virtual void reportWriteFailure(const QString& what, const QString& error) = 0;

 protected:
  ~BookHolding() = default;
};

// What the local profile and the app lock reach of the core besides StateCore:
// the vault, the catalog and the book keys in memory, the lists the profile
// seals, and the steps of opening, dropping and locking books.
class KeyHost {
 public:
  virtual BookStore* vault() const = 0;
  virtual const std::vector<Book>& heldBooks() const = 0;
  virtual std::map<std::string, Bytes>& bookKeys() = 0;
  // The stored key of a book; none while locked or when its slot does not open.
  virtual QCoro::Task<std::optional<Bytes>> storedBookKey(std::string bookId) = 0;
  // Writes a book's stored configuration under its key as the next revision.
  virtual void writeStoredConfig(const std::string& bookId, const Bytes& key, const Json& config) = 0;
  virtual void renameDevice(const std::string& name) = 0;
  virtual std::vector<ReimbursePayee>& payees() = 0;
  virtual std::vector<SavedCloud>& clouds() = 0;
  virtual void pingAppearance() = 0;
  // Background work that hands its work the state's watch.
  virtual Pending startTask(std::function<QCoro::Task<>(LifeWatch alive)> work) = 0;

  // The app lock as the profile sees it.
  virtual bool appLockOn() const = 0;
  virtual const std::optional<Bytes>& appKey() const = 0;

  // What locking, unlocking and the wipe do to the books.
  virtual Pending flushWrites() = 0;
  virtual bool inForeground() const = 0;
  virtual void setInForeground(bool foreground) = 0;
  // The books' own PIN locks give way to the app lock.
  virtual QCoro::Task<> dropBookPinLocks() = 0;
  virtual void releaseAllBooks() = 0;
  virtual void reopenCurrentBook() = 0;
  virtual QCoro::Task<> bindCloudIdentity() = 0;
  virtual QCoro::Task<> dropBookLocal(std::string bookId) = 0;
  virtual void reportWriteFailure(const QString& what, const QString& error) = 0;

 protected:
  ~KeyHost() = default;
};

// What the ledger reaches of the core besides StateCore: the change-record builder
// and the books' histories, the entries' vault rows, the notes the figures and the
// id mark take of a changed entry, the vault and book keys for attachment files,
// and the approval route an entry that needs approval is handed to.
class LedgerHost {
 public:
  // A change record of this device's member in the open book; the caller keeps it.
  virtual OpRecord op(const std::string& action, const std::string& scope, const OpFields& fields) = 0;
  // Appends change records not yet in the book's history; false when none was new.
  virtual bool keepOps(const std::string& bookId, const std::vector<OpRecord>& records) = 0;
  // The entry's vault row written, or removed, on the entries' write chain.
  virtual Pending persistTx(const Tx& tx) = 0;
  virtual Pending forgetTx(const Tx& tx) = 0;
  // The catalog carries the id counter that a new entry's id moved.
  virtual Pending persistCatalog() = 0;
  // Told right after one entry of the list was appended, changed in place or
  // removed, before the notification: the figures then apply it instead of walking again.
  virtual void noteTxChange(TxChange change, const Tx* dataBefore, std::size_t sizeBefore) = 0;
  // The id mark takes in what an entry changed in place newly carries, or follows a removal.
  virtual void noteTxIdsOf(const Tx& tx) = 0;
  virtual void noteTxRemoved(std::size_t place) = 0;
  virtual BookStore* vault() const = 0;
  virtual std::map<std::string, Bytes>& bookKeys() = 0;
  virtual bool isLocked() const = 0;
  // Hands an entry that needs approval to its route; none when refused.
  virtual std::optional<BookDoc> submitDoc(const DocSubmission& submission) = 0;

 protected:
  ~LedgerHost() = default;
};

// What opening a book reaches of the core besides StateCore: the vault and the
// book keys, which books' contents are in memory and letting go of the others,
// the id mark that takes in the entries read, the writes that follow a read, and
// the saved clouds a book's connection is matched with.
class OpeningHost {
 public:
  virtual BookStore* store() const = 0;
  virtual std::map<std::string, Bytes>& bookKeys() = 0;
  // The stored key of a book; none while locked or when its slot does not open.
  virtual QCoro::Task<std::optional<Bytes>> storedBookKey(std::string bookId) = 0;
  // The key in memory, else the stored one, else a new one; none while locked.
  virtual QCoro::Task<std::optional<Bytes>> bookKey(std::string bookId) = 0;
  // Whether a book without a usable key still has something sealed: a slot or rows.
  virtual QCoro::Task<bool> bookKeyLost(std::string bookId) = 0;
  virtual bool isLocked() const = 0;
  // A removed-book notice waits for the user: no book may be requested meanwhile.
  virtual bool anyRemovalPending() const = 0;
  // The to-do badges follow the book now current.
  virtual void refreshTodo() = 0;

  // Which books this device holds as joined, and whose contents and mode are known.
  virtual void noteJoined(const std::string& bookId) = 0;
  virtual void markLoaded(const std::string& bookId) = 0;
  virtual void markModeKnown(const std::string& bookId) = 0;
  // The book read is in memory and its mode known.
  virtual void holdOpened(const std::string& bookId) = 0;
  // Drops the contents of every other book whose sync is not running.
  virtual void releaseOthers(const std::string& keepBookId) = 0;
  // Drops the book's contents; its key, mode mark, rates and history stay.
  virtual void releaseContents(const std::string& bookId) = 0;

  // The id mark takes in the entries' scan, and the counter rises above every id read.
  virtual void adoptTxIds(TxIdScan scan) = 0;
  // The ledger finds entries by id through places made for the list as it is now.
  virtual void adoptTxPlaces(TxPlaces places) = 0;
  virtual void liftIds() = 0;
  virtual QCoro::Task<> persistTxRows(std::string bookId) = 0;
  virtual Pending persistCatalog() = 0;
  // Tells listeners at once, past any hold.
  virtual void publishNow() = 0;

  virtual std::vector<SavedCloud>& clouds() = 0;
  virtual bool appLockOn() const = 0;

 protected:
  ~OpeningHost() = default;
};

}  // namespace voma
