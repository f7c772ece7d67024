/*
 * Moves a loaded book to a fresh id in memory and in the vault, and undoes the move when a step
 * fails. rekeyLoadedBook waits for writes in flight, takes a ForkSnap and runs moveBook, which
 * copies the stored parts, renames the book in memory, writes its rows and then commits. On a
 * failure rollBack uses newId and committed to see how far the move came. Until the commit
 * catalogAlias_ holds the old entry, which storedFace and storedId answer with. takeFreshBookId
 * repeats the move while a sync round answers "exists".
 */
#include "state/transfer/book_rekey.h"

#include <QDateTime>
#include <QDebug>
#include <stdexcept>

#include "domain/records/attachment_refs.h"
#include "domain/sync/on_worker.h"
#include "domain/sync/sync_locked.h"
#include "state/catalog/book_opening.h"
#include "state/members/book_members.h"
#include "state/transfer/book_entries_copy.h"
#include "state/transfer/book_transfers.h"
#include "state/transfer/fork_snap.h"
#include "state/catalog/book_catalog.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/sync_status.h"
#include "domain/vault/book_store.h"

namespace voma {
namespace {

// Only the bookId changes, in place, so rows keep their own ids and their position among other
// books' rows.
template <class Row>
void moveRows(std::vector<Row>& rows, const std::string& oldId, const std::string& newId) {
  for (Row& row : rows) {
    if (row.bookId == oldId) row.bookId = newId;
  }
}

// A removal that began while the move waited stops the move before it commits.
void stopIfRemoved(bool bookStays) {
  // The throw leaves moveBook and is caught in rekeyLoadedBook, which then rolls back.
  if (!bookStays) throw std::runtime_error("The book is being removed");
}

// The value is moved, not copied, and replaces whatever stood under the new id.
template <class Map>
void retarget(Map& map, const std::string& oldId, const std::string& newId) {
  auto node = map.extract(oldId);
  // Without an old entry nothing changes, not even an entry already under the new id.
  if (node.empty()) return;
  node.key() = newId;
  map.insert_or_assign(newId, std::move(node.mapped()));
}

// The new id joins the set only if the old one was in it, so a false answer stays false.
void retargetSet(std::set<std::string>& set, const std::string& oldId, const std::string& newId) {
  if (set.erase(oldId) > 0) set.insert(newId);
}

// The lock settings are kept under both ids until the catalog names the new one,
// so that a crash on either side of that write finds the book's lock.
template <class Map>
void copyEntry(Map& map, const std::string& oldId, const std::string& newId) {
  const auto it = map.find(oldId);
  if (it != map.end()) map.insert_or_assign(newId, it->second);
}


}  // namespace

// The reference points either at the argument or into catalogAlias_, so it must not be kept past
// the argument's life or across the commit, which erases the alias.
const Book& BookRekey::storedFace(const Book& book) const {
  const auto alias = catalogAlias_.find(book.id);
  return alias == catalogAlias_.end() ? book : alias->second;
}

// While a book moves from "a" to "b", storedId("b") answers "a"; once moveBook has erased the
// alias it answers "b".
std::string BookRekey::storedId(const std::string& bookId) const {
  const auto alias = catalogAlias_.find(bookId);
  return alias == catalogAlias_.end() ? bookId : alias->second.id;
}

// The result is the new id only when moveBook ran to its end. In the other cases that return, the
// book was left alone, rolled back or is gone from the device.
QCoro::Task<std::optional<std::string>> BookRekey::rekeyLoadedBook(std::string bookId, RekeyOptions options) {
  StateCore& core = state_.core;
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  // A book on its way out is not moved: its removal would miss the new id.
  if (!host.bookStays(bookId) || !host.store() || !core.bookContentsReady(bookId)) co_return std::nullopt;
  const PerBookMemory memory = host.perBookMemory();
  if (const auto tail = memory.lastConfigWrites.find(bookId); tail != memory.lastConfigWrites.end()) {
    // Copied out of the map, since the entry may be replaced or erased while this waits.
    const Pending pending = tail->second;
    co_await pending.settled();
    alive.check();
  }
  std::optional<Bytes> key;
  // A locked key is no failure here: key stays empty and the call ends below before anything has
  // changed.
  try {
    key = co_await host.bookKey(bookId);
  } catch (const SyncLocked&) {
  }
  alive.check();
  if (!key) co_return std::nullopt;
  // insert reports false when the id was already marked. Such a call leaves the mark for the one
  // that set it, so rekeying() does not turn false too early.
  const bool wasRekeying = !rekeying_.insert(bookId).second;
  // A round that waited here for its own end would never finish, which is why takeFreshBookId
  // turns this off.
  if (options.waitForRound) {
    co_await core.sync().settleRound(bookId);
    alive.check();
  }
  // The book may have left the device while this waited, or while its entries were copied.
  std::vector<Tx> entries;
  if (core.bookById(bookId) && core.bookContentsReady(bookId)) {
    entries = co_await copyBookEntries(core, bookId, alive);
  }
  if (!core.bookById(bookId) || !core.bookContentsReady(bookId)) {
    // The copy can be large, so it is handed to a worker to be freed.
    releaseOnWorker(std::make_shared<std::vector<Tx>>(std::move(entries)));
    if (!wasRekeying) rekeying_.erase(bookId);
    co_return std::nullopt;
  }
  // The snapshot must come before moveBook, which edits entries and documents even before it has a
  // new id.
  ForkSnap snap = ForkSnap::capture(state_, bookId, std::move(entries));
  // moveBook fills newId and committed by reference as it goes, so both are still known here after
  // it throws.
  bool committed = false;
  std::string newId;
  std::exception_ptr failure;
  try {
    co_await moveBook(bookId, *key, options, newId, committed);
  } catch (const OwnerGone&) {
    // The state this object works on is gone, so there is nothing left to roll back.
    throw;
  } catch (...) {
    // A handler may not contain co_await, so the exception is kept and the roll back runs after
    // the try block.
    failure = std::current_exception();
  }
  alive.check();
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma rekey" << QString::fromStdString(bookId) << "rolled back:" << e.what();
    }
    co_await rollBack(snap, newId, committed);
    alive.check();
    if (!wasRekeying) rekeying_.erase(bookId);
    co_return std::nullopt;
  }
  // After a finished move the kept entries serve no purpose; only rollBack would have used them.
  releaseOnWorker(std::make_shared<std::vector<Tx>>(std::move(snap.transactions)));
  core.notifyListeners();
  if (!wasRekeying) rekeying_.erase(bookId);
  co_return newId;
}

// Throws on failure and repairs nothing itself. Whatever it changes in memory must therefore be
// covered by ForkSnap or undone in rollBack.
QCoro::Task<> BookRekey::moveBook(std::string oldId, Bytes key, const RekeyOptions& options, std::string& newId,
                                  bool& committed) {
  StateCore& core = state_.core;
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  BookTransfers& transfers = host.transfers();
  stopIfRemoved(host.bookStays(oldId));
  // Taken before the changes below, so the alias carries the entry as it was when the move began.
  // rekeyLoadedBook has just checked that the book is there.
  const Book stored = *core.bookById(oldId);
  if (options.leaveCloud) transfers.markLeftCloud(oldId);
  if (!options.removeAttachmentIds.empty()) {
    // Done on the live rows before they are copied, so the rows written under the new id already
    // lack these references. The snapshot still has them for a roll back.
    for (Tx& tx : core.rows().transactions) {
      if (tx.bookId == oldId) tx = removeAttachmentReferences(tx, options.removeAttachmentIds);
    }
    for (BookDoc& doc : core.rows().docs) {
      if (doc.bookId == oldId) doc = removeDocumentAttachmentReferences(doc, options.removeAttachmentIds);
    }
  }
  newId = host.freshBookId();
  // Set before any record carries the new id, so that storedId can already lead back from it to
  // the old one.
  catalogAlias_.insert_or_assign(newId, stored);
  co_await host.store()->copyBookSecrets(oldId, newId);
  alive.check();
  stopIfRemoved(host.bookStays(oldId));
  // The "local_transfer" record goes along so that an unfinished transfer can still be resumed
  // under the new id.
  for (const char* kind : {"attach", "cover", "local_transfer"}) {
    co_await copySealedKind(key, oldId, newId, kind);
    alive.check();
  }
  stopIfRemoved(host.bookStays(oldId));
  // From here the book in memory answers to the new id only, so the later bookStays checks ask
  // about that one.
  retargetMemory(oldId, newId);

  // Entries first: the configuration write is the one that names the new id in
  // the catalog, and it may not do so before the entries are there.
  std::vector<Tx> rows = co_await copyBookEntries(core, newId, alive);
  co_await host.writeTxRowsDurably(std::move(rows));
  alive.check();
  stopIfRemoved(host.bookStays(newId));
  BookWriteOptions durable;
  durable.requireDurable = true;
  co_await core.persistBook(newId, durable);
  alive.check();
  // retargetMemory left the lock settings under both ids, so this stores both before the catalog
  // changes.
  co_await host.persistLocks();
  alive.check();
  stopIfRemoved(host.bookStays(newId));
  transfers.retargetBook(oldId, newId);

  // Set before the catalog write, not after it: a write that fails may still have reached the
  // store, and rollBack must then write the old entry back.
  committed = true;
  // Without the alias storedId answers with the new id, so the catalog write below can name it.
  catalogAlias_.erase(newId);
  co_await host.persistCatalog();
  alive.check();
  // The old id's locks go only after the catalog write has returned; dropped earlier, a crash
  // could leave the stored catalog naming a book without its lock.
  dropOldLocks(oldId);
  co_await host.persistLocks();
  alive.check();

  // The old rows are still stored at this point, so a refused release can be rolled back in full.
  if (options.afterLocalCommit) {
    const bool released = co_await options.afterLocalCommit(newId);
    alive.check();
    if (!released) throw std::runtime_error("Cloud release failed");
  }
  // Nothing names the old id any more: its rows are only wasted space.
  co_await deleteRowsOrWarn(oldId, "old");
  alive.check();
}

// A lock map added here is both copied and dropped with the others, but ForkSnap::pairUp needs it
// as well, or a roll back would miss it.
template <class Visit>
void BookRekey::eachLockSetting(PerBookMemory& memory, Visit&& visit) {
  visit(memory.bio);
  visit(memory.graceSec);
  visit(memory.destroyOnFail);
  visit(memory.failCount);
  visit(memory.lockUntil);
}

// Runs without a wait, so no other coroutine on this thread sees the book half under each id.
void BookRekey::retargetMemory(const std::string& oldId, const std::string& newId) {
  StateCore& core = state_.core;
  PerBookMemory memory = state_.host.perBookMemory();
  // at() throws if no key is held under the old id. That happens before anything here is renamed,
  // and the move is rolled back.
  memory.keys.insert_or_assign(newId, memory.keys.at(oldId));
  memory.keys.erase(oldId);
  BookRows& rows = core.rows();
  for (Book& each : rows.books) {
    if (each.id != oldId) continue;
    each.id = newId;
    each.cloudInitializing = false;
  }
  moveRows(rows.accounts, oldId, newId);
  moveRows(rows.categories, oldId, newId);
  moveRows(rows.merchants, oldId, newId);
  moveRows(rows.transactions, oldId, newId);
  moveRows(rows.ownerDevices, oldId, newId);
  moveRows(rows.groups, oldId, newId);
  moveRows(rows.pipelines, oldId, newId);
  moveRows(rows.shortcuts, oldId, newId);
  // Documents carry further copies of the id in their settlement and its fees, which moveRows
  // would leave on the old one.
  for (BookDoc& doc : rows.docs) {
    if (doc.bookId != oldId) continue;
    doc.bookId = newId;
    if (doc.settlement) doc.settlement->bookId = newId;
    for (Tx& fee : doc.settlementFees) fee.bookId = newId;
  }
  retarget(rows.members, oldId, newId);
  retarget(rows.features, oldId, newId);
  retarget(rows.fx, oldId, newId);
  retarget(rows.history, oldId, newId);
  retarget(memory.configRevs, oldId, newId);
  retarget(memory.ledgerRevs, oldId, newId);
  retarget(state_.members.bookActor_, oldId, newId);
  retarget(state_.opening.unreadableRows_, oldId, newId);
  retarget(state_.members.grantedAccountCaps_, oldId, newId);
  // Not carried over: the new id starts with no earlier write to wait for.
  memory.lastConfigWrites.erase(oldId);
  eachLockSetting(memory, [&](auto& map) { copyEntry(map, oldId, newId); });
  // The PIN list is no map, so eachLockSetting leaves it out; it too holds both ids until
  // dropOldLocks.
  if (std::find(memory.pinOn.begin(), memory.pinOn.end(), oldId) != memory.pinOn.end()) memory.pinOn.push_back(newId);
  retargetSet(memory.loaded, oldId, newId);
  retargetSet(memory.modeKnown, oldId, newId);
  retargetSet(memory.joined, oldId, newId);
  if (rows.currentBookId == oldId) rows.currentBookId = newId;
  if (state_.opening.openingBookId_ == oldId) state_.opening.openingBookId_ = newId;
  core.markIdsStale();
}

// Changes memory only; the caller must store the locks afterwards.
void BookRekey::dropOldLocks(const std::string& oldId) {
  PerBookMemory memory = state_.host.perBookMemory();
  eachLockSetting(memory, [&](auto& map) { map.erase(oldId); });
  std::erase(memory.pinOn, oldId);
}

// A move whose final delete fails still counts as done. The word in which only tells the log which
// side the rows belong to.
QCoro::Task<> BookRekey::deleteRowsOrWarn(std::string bookId, const char* which) {
  try {
    co_await state_.host.store()->deleteBook(bookId);
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma rekey: the" << which << "rows of" << QString::fromStdString(bookId)
                         << "stay:" << e.what();
  }
}

// Each payload is read under the old id and put under the new one with the same key and payload
// id, stamped with the present time.
QCoro::Task<> BookRekey::copySealedKind(Bytes key, std::string oldId, std::string newId, std::string kind) {
  BookStore& store = *state_.host.store();
  for (const std::string& id : store.payloadIds(oldId, kind)) {
    const std::optional<Json> payload = store.readPayload(key, oldId, id, kind);
    // A payload that yields nothing is passed over and does not stop the move.
    if (!payload) continue;
    store.putPayload(key, newId, id, kind, *payload, QDateTime::currentMSecsSinceEpoch());
  }
  co_return;
}

QCoro::Task<> BookRekey::rollBack(ForkSnap& snap, std::string newId, bool committed) {
  StateCore& core = state_.core;
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  catalogAlias_.erase(newId);
  // The book counts as removed only when neither id is in memory. With an empty newId the move
  // failed before it had a fresh id, and the old id alone decides.
  const bool dropped = !core.bookById(snap.bookId) && (newId.empty() || !core.bookById(newId));
  if (dropped) {
    // Removed while it moved: nothing of it comes back, and the rows and key slots
    // under either id go.
    co_await deleteRowsOrWarn(snap.bookId, "old");
    alive.check();
    if (!newId.empty()) co_await deleteRowsOrWarn(newId, "new");
    alive.check();
    releaseOnWorker(std::make_shared<std::vector<Tx>>(std::move(snap.transactions)));
    core.notifyListeners();
    co_return;
  }
  // Memory is put back first, so the writes below store the old id's state.
  snap.restore(state_, newId);
  // A removal reported under the new id meanwhile now finds the book under its old one.
  for (RemovedBookNotice& notice : state_.catalog.removedBooks_) {
    if (!newId.empty() && notice.bookId == newId) notice.bookId = snap.bookId;
  }
  retarget(state_.catalog.removalWaiters_, newId, snap.bookId);
  if (!newId.empty()) host.transfers().retargetBook(newId, snap.bookId);
  // The stored locks may name the new id; once the stored catalog may too, the
  // new rows go only when both are written back.
  bool deletable = !committed;
  try {
    co_await host.persistLocks();
    alive.check();
    if (committed) {
      co_await host.persistCatalog();
      alive.check();
      deletable = true;
    }
  } catch (const OwnerGone&) {
    // Passed on, so that the handler below does not take a vanished state for a failed write.
    throw;
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma rekey: the rolled-back book could not be written back:" << e.what();
  }
  alive.check();
  if (!newId.empty() && deletable) {
    co_await deleteRowsOrWarn(newId, "new");
    alive.check();
  }
  core.notifyListeners();
}

// ---- a fresh id after "exists" ------------------------------------------------

QCoro::Task<SyncReport> BookRekey::takeFreshBookId(std::string bookId, bool maintain, bool pullFirst,
                                                   SyncReport report) {
  // One flag serves all books: a second call during a recovery gets its own report back unchanged.
  if (takingFreshId_) co_return report;
  StateCore& core = state_.core;
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  takingFreshId_ = true;
  // Clears the flag on every way out, exceptions included, but only while the state lives, since
  // flag refers to a member of this object.
  struct Clear {
    bool& flag;
    LifeWatch alive;
    ~Clear() {
      if (alive.alive()) flag = false;
    }
  } clear{takingFreshId_, alive};
  SyncCoordination& sync = core.sync();
  const auto pendingKeys = [&host](const std::string& id) {
    const SyncStatusSource* status = host.syncStatus();
    return status ? status->pendingSyncKeys(id) : std::vector<std::string>{};
  };
  std::string id = bookId;
  // If "a" is taken, the book moves to "b" and syncs there; if "b" is taken too, the next pass
  // moves it on to "c". After four moves the loop gives up.
  for (int attempt = 0; attempt < kFreshIdTries; ++attempt) {
    // A joined book's id belongs to its owner: it is never taken from them.
    const bool joined = co_await sync.isJoined(id);
    alive.check();
    if (joined) {
      sync.noteSyncFail(id, pendingKeys(id));
      co_return report;
    }
    RekeyOptions options;
    options.waitForRound = false;  // the book's round is the caller
    const std::optional<std::string> fresh = co_await rekeyLoadedBook(id, options);
    alive.check();
    // The book still has the id of this pass, so the failure is noted there and the last report is
    // returned.
    if (!fresh) {
      sync.noteSyncFail(id, pendingKeys(id));
      co_return report;
    }
    // Must come before the round, which then finds the book's work waiting under the new id.
    co_await host.transfers().carryCloudWork(id, *fresh);
    alive.check();
    qDebug().noquote() << "voma sync" << QString::fromStdString(id) << "taken on its server; now"
                       << QString::fromStdString(*fresh);
    report = co_await sync.roundReport(*fresh, maintain, pullFirst);
    alive.check();
    // Any other status ends the loop, errors included; only "exists" calls for another id.
    if (report.status != "exists") co_return report;
    id = *fresh;
  }
  // Reached when the fourth fresh id was taken as well. The book keeps that id, and the keys that
  // failed in its round are noted.
  sync.noteSyncFail(id, report.failedKeys);
  co_return report;
}

}  // namespace voma
