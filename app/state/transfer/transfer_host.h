#pragma once
// What the saved clouds, moving a book between this device and a cloud, re-keying
// and the attachment checks reach of the state: the shared core, a few of the
// core's handles (TransferHost), the core's per-book memory a re-key moves to the
// new id (PerBookMemory), and the subsystems they ask about members, the catalog,
// the opening, attachment files, the profile and the app lock.
#include <QCoro/QCoroTask>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/common/lifetime.h"
#include "domain/crypto/book_crypto.h"
#include "domain/records/book.h"
#include "domain/records/local_profile.h"
#include "domain/records/tx.h"
#include "state/pending.h"

namespace voma {

class AppLock;
class AppProfile;
class AttachmentChecks;
class BookCatalog;
class BookLedger;
class BookMembers;
class BookOpening;
class BookRekey;
class BookStore;
class BookTransfers;
class CloudSync;
class StateCore;
class SyncCoordination;
class SyncStatusSource;
class TransferProgress;

// Every map and set the core keeps by book id outside the shared rows, by
// reference: a re-key moves the book's entries in each to the new id, and a
// failed one puts them back.
struct PerBookMemory {
  std::map<std::string, Bytes>& keys;
  std::map<std::string, std::int64_t>& configRevs;
  std::map<std::string, std::int64_t>& ledgerRevs;
  std::map<std::string, Pending>& lastConfigWrites;
  std::set<std::string>& loaded;
  std::set<std::string>& modeKnown;
  std::set<std::string>& joined;
  // The books' own PIN locks and their settings.
  std::vector<std::string>& pinOn;
  std::map<std::string, bool>& bio;
  std::map<std::string, std::int64_t>& graceSec;
  std::map<std::string, bool>& destroyOnFail;
  std::map<std::string, std::int64_t>& failCount;
  std::map<std::string, std::int64_t>& lockUntil;
};

class TransferHost {
 public:
  // The state's own watch: the transfers' coroutines end with the state.
  virtual LifeWatch stateWatch() const = 0;
  // Background work that hands its work the state's watch.
  virtual Pending startTask(std::function<QCoro::Task<>(LifeWatch alive)> work) = 0;
  virtual BookStore* store() const = 0;
  virtual bool isLocked() const = 0;
  // The book is in the catalog and no removal of it is pending or running.
  virtual bool bookStays(const std::string& bookId) const = 0;
  virtual std::map<std::string, Bytes>& bookKeys() = 0;
  // The stored key of a book; none while locked or when its slot does not open.
  virtual QCoro::Task<std::optional<Bytes>> storedBookKey(std::string bookId) = 0;
  // The key in memory, else the stored one, else a new one; none while locked.
  virtual QCoro::Task<std::optional<Bytes>> bookKey(std::string bookId) = 0;
  virtual std::string freshBookId() = 0;
  virtual std::vector<SavedCloud>& clouds() = 0;
  // This device no longer holds the book as joined, nor keeps its keys for the owner.
  virtual void forgetJoin(const std::string& bookId) = 0;

  // Completes when everything queued so far has completed, written again what failed.
  virtual Pending flushWrites() = 0;
  virtual Pending persistCatalog() = 0;
  // The entries' rows on the entries' chain; fails with the app-lock error instead of skipping.
  virtual Pending writeTxRowsDurably(std::vector<Tx> txs) = 0;
  virtual QCoro::Task<> persistLocks() = 0;
  // Shared, so that work in flight keeps the coordination and client it started with.
  virtual std::shared_ptr<SyncCoordination> sharedSync() const = 0;
  virtual std::shared_ptr<CloudSync> sharedCloud() const = 0;
  // What the sync coordination tells of a book's sync; none without one that reports.
  virtual const SyncStatusSource* syncStatus() const = 0;
  virtual PerBookMemory perBookMemory() = 0;

  // The transfer pieces reach one another through the state that holds them.
  virtual BookTransfers& transfers() const = 0;
  virtual BookRekey& rekeys() const = 0;
  virtual AttachmentChecks& attachmentChecks() = 0;
  virtual TransferProgress& transferProgress() = 0;

 protected:
  ~TransferHost() = default;
};

struct TransferState {
  StateCore& core;
  TransferHost& host;
  BookMembers& members;
  BookCatalog& catalog;
  BookOpening& opening;
  BookLedger& ledger;
  AppProfile& profile;
  AppLock& appLock;
};

}  // namespace voma
