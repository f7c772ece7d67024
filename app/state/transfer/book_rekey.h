#pragma once
// Moves a loaded book to a fresh id: the catalog entry, every record in memory,
// every per-book setting, the key slots and every vault row. The move runs under
// a snapshot (fork_snap.h); any failure puts the book back under its old id.
//
// The stored catalog keeps naming the old id until the new id's rows are all
// written: a crash before that leaves the old book whole (the new rows are
// orphans nobody reads), a crash after it leaves the new book whole (the old
// rows are orphans). Lock settings are stored under both ids across that moment.
#include <QCoro/QCoroTask>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "domain/crypto/book_crypto.h"
#include "domain/records/book.h"
#include "domain/sync/sync_report.h"
#include "state/transfer/transfer_host.h"

namespace voma {

struct RekeyOptions {
  // Runs once the book is safe under the new id; an answer other than true rolls
  // the move back ("Cloud release failed").
  std::function<QCoro::Task<bool>(std::string newId)> afterLocalCommit;
  bool leaveCloud = false;  // the book turns local in the same move
  std::set<std::string> removeAttachmentIds;
  // False only when the caller is itself the book's running round.
  bool waitForRound = true;
};

class BookRekey {
 public:
  // Tried at most this many fresh ids after "exists".
  static constexpr int kFreshIdTries = 4;

  explicit BookRekey(TransferState state) : state_(state) {}

  // The new id, or none when nothing changed (not loaded, key held by the app
  // lock, or a failure that was rolled back).
  QCoro::Task<std::optional<std::string>> rekeyLoadedBook(std::string bookId, RekeyOptions options = {});
  // The recovery for a round answered "exists": the book moves to a fresh id and
  // syncs there, up to four times. A book this device joined keeps its id.
  QCoro::Task<SyncReport> takeFreshBookId(std::string bookId, bool maintain, bool pullFirst, SyncReport report);

  bool rekeying(const std::string& bookId) const { return rekeying_.contains(bookId); }
  // What the stored catalog names for a book in the middle of a move.
  const Book& storedFace(const Book& book) const;
  std::string storedId(const std::string& bookId) const;

 private:
  QCoro::Task<> moveBook(std::string oldId, Bytes key, const RekeyOptions& options, std::string& newId,
                         bool& committed);
  void retargetMemory(const std::string& oldId, const std::string& newId);
  void dropOldLocks(const std::string& oldId);
  // Calls visit with each per-book lock setting map (not the PIN list).
  template <class Visit>
  static void eachLockSetting(PerBookMemory& memory, Visit&& visit);
  // A failed delete only leaves rows nobody reads: it is logged, not thrown.
  QCoro::Task<> deleteRowsOrWarn(std::string bookId, const char* which);
  QCoro::Task<> copySealedKind(Bytes key, std::string oldId, std::string newId, std::string kind);
  QCoro::Task<> rollBack(struct ForkSnap& snap, std::string newId, bool committed);

  TransferState state_;
  std::set<std::string> rekeying_;
  bool takingFreshId_ = false;
  std::map<std::string, Book> catalogAlias_;  // new id → the entry still stored
};

}  // namespace voma
