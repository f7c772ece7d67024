#include "state/transfer/book_rekey.h"

#include <QDateTime>
#include <QDebug>
#include <stdexcept>

#include "domain/records/attachment_refs.h"
#include "domain/sync/sync_locked.h"
#include "state/app_state.h"
#include "state/catalog/book_opening.h"
#include "state/members/book_members.h"
#include "state/transfer/book_transfers.h"
#include "state/transfer/fork_snap.h"
#include "state/catalog/book_catalog.h"

namespace voma {
namespace {

template <class Row>
void moveRows(std::vector<Row>& rows, const std::string& oldId, const std::string& newId) {
  for (Row& row : rows) {
    if (row.bookId == oldId) row.bookId = newId;
  }
}

// A removal that began while the move waited stops the move before it commits.
void stopIfRemoved(bool bookStays) {
  if (!bookStays) throw std::runtime_error("The book is being removed");
}

template <class Map>
void retarget(Map& map, const std::string& oldId, const std::string& newId) {
  auto node = map.extract(oldId);
  if (node.empty()) return;
  node.key() = newId;
  map.insert_or_assign(newId, std::move(node.mapped()));
}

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

const Book& BookRekey::storedFace(const Book& book) const {
  const auto alias = catalogAlias_.find(book.id);
  return alias == catalogAlias_.end() ? book : alias->second;
}

std::string BookRekey::storedId(const std::string& bookId) const {
  const auto alias = catalogAlias_.find(bookId);
  return alias == catalogAlias_.end() ? bookId : alias->second.id;
}

QCoro::Task<std::optional<std::string>> BookRekey::rekeyLoadedBook(std::string bookId, RekeyOptions options) {
  AppState& state = state_;
  const LifeWatch alive = state.lifetime_.watch();
  // A book on its way out is not moved: its removal would miss the new id.
  if (!state.bookStays_(bookId) || !state.store_ || !state.loaded_.contains(bookId)) co_return std::nullopt;
  if (const auto tail = state.persistTail_.find(bookId); tail != state.persistTail_.end()) {
    const Pending pending = tail->second;
    co_await pending.settled();
    alive.check();
  }
  std::optional<Bytes> key;
  try {
    key = co_await state.ensureBmk_(bookId);
  } catch (const SyncLocked&) {
  }
  alive.check();
  if (!key) co_return std::nullopt;
  const bool wasRekeying = !rekeying_.insert(bookId).second;
  if (options.waitForRound) {
    co_await state.sync_->settleRound(bookId);
    alive.check();
  }
  // The book may have left the device while this waited.
  if (!state.bookById(bookId) || !state.loaded_.contains(bookId)) {
    if (!wasRekeying) rekeying_.erase(bookId);
    co_return std::nullopt;
  }
  const ForkSnap snap = ForkSnap::capture(state, bookId);
  bool committed = false;
  std::string newId;
  std::exception_ptr failure;
  try {
    co_await moveBook(bookId, *key, options, newId, committed);
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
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
  state.notifyListeners();
  if (!wasRekeying) rekeying_.erase(bookId);
  co_return newId;
}

QCoro::Task<> BookRekey::moveBook(std::string oldId, Bytes key, const RekeyOptions& options, std::string& newId,
                                  bool& committed) {
  AppState& state = state_;
  const LifeWatch alive = state.lifetime_.watch();
  BookTransfers& transfers = *state.transfers_;
  stopIfRemoved(state.bookStays_(oldId));
  const Book stored = *state.bookById(oldId);
  if (options.leaveCloud) transfers.markLeftCloud(oldId);
  if (!options.removeAttachmentIds.empty()) {
    for (Tx& tx : state.transactions) {
      if (tx.bookId == oldId) tx = removeAttachmentReferences(tx, options.removeAttachmentIds);
    }
    for (BookDoc& doc : state.bookDocs_) {
      if (doc.bookId == oldId) doc = removeDocumentAttachmentReferences(doc, options.removeAttachmentIds);
    }
  }
  newId = state.freshBookId();
  catalogAlias_.insert_or_assign(newId, stored);
  co_await state.store_->copyBookSecrets(oldId, newId);
  alive.check();
  stopIfRemoved(state.bookStays_(oldId));
  for (const char* kind : {"attach", "cover", "local_transfer"}) {
    co_await copySealedKind(key, oldId, newId, kind);
    alive.check();
  }
  stopIfRemoved(state.bookStays_(oldId));
  retargetMemory(oldId, newId);

  // Entries first: the configuration write is the one that names the new id in
  // the catalog, and it may not do so before the entries are there.
  std::vector<Tx> rows;
  std::copy_if(state.transactions.begin(), state.transactions.end(), std::back_inserter(rows),
               [&](const Tx& tx) { return tx.bookId == newId; });
  co_await state.persistPulledTxs(std::move(rows), {}, true);
  alive.check();
  stopIfRemoved(state.bookStays_(newId));
  BookWriteOptions durable;
  durable.requireDurable = true;
  co_await state.persistBook(newId, durable);
  alive.check();
  co_await state.persistLocks_();
  alive.check();
  stopIfRemoved(state.bookStays_(newId));
  transfers.retargetBook(oldId, newId);

  committed = true;
  catalogAlias_.erase(newId);
  co_await state.persistCatalog();
  alive.check();
  dropOldLocks(oldId);
  co_await state.persistLocks_();
  alive.check();

  if (options.afterLocalCommit) {
    const bool released = co_await options.afterLocalCommit(newId);
    alive.check();
    if (!released) throw std::runtime_error("Cloud release failed");
  }
  // Nothing names the old id any more: its rows are only wasted space.
  co_await deleteRowsOrWarn(oldId, "old");
  alive.check();
}

template <class Visit>
void BookRekey::eachLockSetting(AppState& state, Visit&& visit) {
  visit(state.bookBio_);
  visit(state.bookGraceSec_);
  visit(state.bookDestroyOnFail_);
  visit(state.bookFailCount_);
  visit(state.bookLockUntil_);
}

void BookRekey::retargetMemory(const std::string& oldId, const std::string& newId) {
  AppState& state = state_;
  state.bmk_.insert_or_assign(newId, state.bmk_.at(oldId));
  state.bmk_.erase(oldId);
  for (Book& each : state.books) {
    if (each.id != oldId) continue;
    each.id = newId;
    each.cloudInitializing = false;
  }
  moveRows(state.accounts, oldId, newId);
  moveRows(state.categories, oldId, newId);
  moveRows(state.merchants, oldId, newId);
  moveRows(state.transactions, oldId, newId);
  moveRows(state.ownerDevices_, oldId, newId);
  moveRows(state.permGroups_, oldId, newId);
  moveRows(state.pipelines_, oldId, newId);
  moveRows(state.shortcuts_, oldId, newId);
  for (BookDoc& doc : state.bookDocs_) {
    if (doc.bookId != oldId) continue;
    doc.bookId = newId;
    if (doc.settlement) doc.settlement->bookId = newId;
    for (Tx& fee : doc.settlementFees) fee.bookId = newId;
  }
  retarget(state.membersByBook_, oldId, newId);
  retarget(state.bookFeatures_, oldId, newId);
  retarget(state.bookFx_, oldId, newId);
  retarget(state.opRecords_, oldId, newId);
  retarget(state.revConfig_, oldId, newId);
  retarget(state.revLedger_, oldId, newId);
  retarget(state.members().bookActor_, oldId, newId);
  retarget(state.opening().unreadableRows_, oldId, newId);
  retarget(state.members().grantedAccountCaps_, oldId, newId);
  state.persistTail_.erase(oldId);
  eachLockSetting(state, [&](auto& map) { copyEntry(map, oldId, newId); });
  if (std::find(state.pinOn_.begin(), state.pinOn_.end(), oldId) != state.pinOn_.end()) state.pinOn_.push_back(newId);
  retargetSet(state.loaded_, oldId, newId);
  retargetSet(state.modeKnown_, oldId, newId);
  retargetSet(state.joinedBooks_, oldId, newId);
  if (state.currentBookId == oldId) state.currentBookId = newId;
  if (state.opening().openingBookId_ == oldId) state.opening().openingBookId_ = newId;
  state.markIdsStale();
}

void BookRekey::dropOldLocks(const std::string& oldId) {
  AppState& state = state_;
  eachLockSetting(state, [&](auto& map) { map.erase(oldId); });
  std::erase(state.pinOn_, oldId);
}

QCoro::Task<> BookRekey::deleteRowsOrWarn(std::string bookId, const char* which) {
  try {
    co_await state_.store_->deleteBook(bookId);
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma rekey: the" << which << "rows of" << QString::fromStdString(bookId)
                         << "stay:" << e.what();
  }
}

QCoro::Task<> BookRekey::copySealedKind(Bytes key, std::string oldId, std::string newId, std::string kind) {
  BookStore& store = *state_.store_;
  for (const std::string& id : store.payloadIds(oldId, kind)) {
    const std::optional<Json> payload = store.readPayload(key, oldId, id, kind);
    if (!payload) continue;
    store.putPayload(key, newId, id, kind, *payload, QDateTime::currentMSecsSinceEpoch());
  }
  co_return;
}

QCoro::Task<> BookRekey::rollBack(const ForkSnap& snap, std::string newId, bool committed) {
  AppState& state = state_;
  const LifeWatch alive = state.lifetime_.watch();
  catalogAlias_.erase(newId);
  const bool dropped = !state.bookById(snap.bookId) && (newId.empty() || !state.bookById(newId));
  if (dropped) {
    // Removed while it moved: nothing of it comes back, and the rows and key slots
    // under either id go.
    co_await deleteRowsOrWarn(snap.bookId, "old");
    alive.check();
    if (!newId.empty()) co_await deleteRowsOrWarn(newId, "new");
    alive.check();
    state.notifyListeners();
    co_return;
  }
  snap.restore(state, newId);
  // A removal reported under the new id meanwhile now finds the book under its old one.
  for (RemovedBookNotice& notice : state.catalog().removedBooks_) {
    if (!newId.empty() && notice.bookId == newId) notice.bookId = snap.bookId;
  }
  retarget(state.catalog().removalWaiters_, newId, snap.bookId);
  if (!newId.empty()) state.transfers_->retargetBook(newId, snap.bookId);
  // The stored locks may name the new id; once the stored catalog may too, the
  // new rows go only when both are written back.
  bool deletable = !committed;
  try {
    co_await state.persistLocks_();
    alive.check();
    if (committed) {
      co_await state.persistCatalog();
      alive.check();
      deletable = true;
    }
  } catch (const OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma rekey: the rolled-back book could not be written back:" << e.what();
  }
  alive.check();
  if (!newId.empty() && deletable) {
    co_await deleteRowsOrWarn(newId, "new");
    alive.check();
  }
  state.notifyListeners();
}

// ---- a fresh id after "exists" ------------------------------------------------

QCoro::Task<SyncReport> BookRekey::takeFreshBookId(std::string bookId, bool maintain, bool pullFirst,
                                                   SyncReport report) {
  if (takingFreshId_) co_return report;
  AppState& state = state_;
  const LifeWatch alive = state.lifetime_.watch();
  takingFreshId_ = true;
  struct Clear {
    bool& flag;
    LifeWatch alive;
    ~Clear() {
      if (alive.alive()) flag = false;
    }
  } clear{takingFreshId_, alive};
  SyncCoordination& sync = *state.sync_;
  const auto pendingKeys = [&state](const std::string& id) {
    const SyncStatusSource* status = state.syncStatus();
    return status ? status->pendingSyncKeys(id) : std::vector<std::string>{};
  };
  std::string id = bookId;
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
    if (!fresh) {
      sync.noteSyncFail(id, pendingKeys(id));
      co_return report;
    }
    co_await state.transfers_->carryCloudWork(id, *fresh);
    alive.check();
    qDebug().noquote() << "voma sync" << QString::fromStdString(id) << "taken on its server; now"
                       << QString::fromStdString(*fresh);
    report = co_await sync.roundReport(*fresh, maintain, pullFirst);
    alive.check();
    if (report.status != "exists") co_return report;
    id = *fresh;
  }
  sync.noteSyncFail(id, report.failedKeys);
  co_return report;
}

}  // namespace voma
