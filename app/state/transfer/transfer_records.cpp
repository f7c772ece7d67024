// The transfer record and the marks every transfer shares: the index of books
// with a record, what keeps ordinary rounds away, and the work that follows a
// book to a fresh id.
#include <QDateTime>
#include <QDebug>

#include "domain/common/json.h"
#include "domain/records/attachment_refs.h"
#include "domain/sync/sync_locked.h"
#include "domain/vault/book_store.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/transfer/transfer_progress.h"
#include "state/transfer/book_transfers.h"
#include "state/transfer/transfer_record.h"
#include "state/catalog/book_catalog.h"

namespace voma {
namespace {

// The fixed id gives each book one place for its record; reading, saving, finishing and the index
// all use this same pair.
constexpr const char* kRecordKind = "local_transfer";
constexpr const char* kRecordId = "active";

}  // namespace

// Rebuilds pending_ from payload ids alone, so no book key is needed. Until it has run,
// forbidsSync and takesOver answer true for every book. With no store the index stays empty but
// still counts as loaded.
QCoro::Task<> BookTransfers::loadIndex() {
  pending_.clear();
  if (BookStore* store = state_.host.store()) {
    for (const Book& book : state_.core.rows().books) {
      const std::vector<std::string> ids = store->payloadIds(book.id, kRecordKind);
      if (std::find(ids.begin(), ids.end(), kRecordId) != ids.end()) pending_.insert(book.id);
    }
  }
  indexLoaded_ = true;
  co_return;
}

bool BookTransfers::forbidsSync(const std::string& bookId) const {
  // These cases hold whether or not the book has a record: before the index is known, and during a
  // leave, every book is held back, not only the one leaving.
  if (!indexLoaded_ || leaving_ || replacingCloud_.contains(bookId)) return true;
  // A record blocks ordinary rounds except for the book whose transfer is running now.
  return pending_.contains(bookId) && transferBookId_ != bookId;
}

bool BookTransfers::takesOver(const std::string& bookId) {
  if (!indexLoaded_) return true;
  if (!pending_.contains(bookId)) return false;
  // A running upload's own book is not taken over, or its transfer could not sync it; during a
  // leave it still is.
  if (transferBookId_ == bookId && !leaving_) return false;
  // Asking can also start the resume, but only when no transfer runs, the contents are ready and
  // the app is unlocked. The answer is true even when nothing could be started, so the book stays
  // held back until its record is dealt with.
  if (!resuming_ && !transferBookId_ && state_.core.bookContentsReady(bookId) && !state_.host.isLocked()) {
    state_.host.startTask([this, bookId](LifeWatch) -> QCoro::Task<> { co_await resumeBookTransfer(bookId); });
  }
  return true;
}

// The key in memory, else the stored one; never a new one.
QCoro::Task<std::optional<Bytes>> BookTransfers::heldKey(std::string bookId) {
  const std::map<std::string, Bytes>& keys = state_.host.bookKeys();
  if (const auto known = keys.find(bookId); known != keys.end()) {
    std::optional<Bytes> key = known->second;
    co_return key;
  }
  co_return co_await state_.host.storedBookKey(bookId);
}

QCoro::Task<std::optional<Json>> BookTransfers::readRecord(std::string bookId) {
  const LifeWatch alive = state_.host.stateWatch();
  if (!state_.host.store()) co_return std::nullopt;
  const std::optional<Bytes> key = co_await heldKey(bookId);
  alive.check();
  // The store is asked for again because it may have changed during the wait. A missing key also
  // gives none, so callers cannot tell a locked book from one without a record.
  if (!key || !state_.host.store()) co_return std::nullopt;
  co_return state_.host.store()->readPayload(*key, bookId, kRecordId, kRecordKind);
}

QCoro::Task<> BookTransfers::saveRecord(std::string bookId, Json record) {
  const LifeWatch alive = state_.host.stateWatch();
  if (!state_.host.store()) co_return;
  // Unlike reading, saving may create the book's key. If there is still none, the throw keeps a
  // caller from going on as if the record had been written.
  const std::optional<Bytes> key = co_await state_.host.bookKey(bookId);
  alive.check();
  if (!key) throw SyncLocked();
  state_.host.store()->putPayload(*key, bookId, kRecordId, kRecordKind, record, QDateTime::currentMSecsSinceEpoch());
  // Marked only after the write, so a write that throws adds no book to the index.
  pending_.insert(bookId);
}

QCoro::Task<> BookTransfers::patchRecord(std::string bookId, Json keys) {
  const LifeWatch alive = state_.host.stateWatch();
  std::optional<Json> record = co_await readRecord(bookId);
  alive.check();
  if (!record || !record->is_object()) co_return;
  // Merges top-level keys only: laying {"filesQueued": true, "fileTotal": 3} over an upload record
  // leaves its "url" and "token" alone. A missing record is not created.
  for (auto& [name, value] : keys.items()) (*record)[name] = value;
  co_await saveRecord(bookId, std::move(*record));
}

QCoro::Task<> BookTransfers::finishTransfer(std::string bookId) {
  const LifeWatch alive = state_.host.stateWatch();
  if (state_.host.store()) {
    const std::optional<Bytes> key = co_await heldKey(bookId);
    alive.check();
    // Throwing here leaves the book in pending_, so it stays held back from ordinary sync and its
    // transfer can still be resumed or cancelled.
    if (!key) throw SyncLocked();
    // Puts an empty object in the record's place; resumeBody finds no "v" in such an object and
    // refuses it.
    state_.host.store()->putPayload(*key, bookId, kRecordId, kRecordKind, Json::object(), QDateTime::currentMSecsSinceEpoch(),
                              true);
  }
  pending_.erase(bookId);
  if (recoveryBookId_ == bookId) recoveryBookId_.reset();
}

bool BookTransfers::hasBookTransferRecoveryError() const {
  // An error of another book stays remembered but is reported only once that book is the current
  // one.
  return recoveryBookId_ && *recoveryBookId_ == state_.core.rows().currentBookId;
}

void BookTransfers::dismissBookTransferRecoveryError() {
  recoveryBookId_.reset();
  state_.core.notifyListeners();
}

// Lets an installed gate pause a transfer at a named point; without one it returns at once. The
// check afterwards is needed because the state may have ended while the gate held.
QCoro::Task<> BookTransfers::step(std::string name) {
  if (!gate_) co_return;
  const LifeWatch alive = state_.host.stateWatch();
  co_await gate_(std::move(name));
  alive.check();
}

void BookTransfers::hold(bool on) {
  if (wake_) wake_(on);
}

// While marked, these books are refused by forbidsSync. The marks are a set, not a count, so one
// call with `on` false undoes any number of earlier ones.
void BookTransfers::markReplacing(const std::vector<std::string>& bookIds, bool on) {
  for (const std::string& id : bookIds) {
    if (on) {
      replacingCloud_.insert(id);
    } else {
      replacingCloud_.erase(id);
    }
  }
}

// Clears the marks in memory only; a stored record is not touched.
void BookTransfers::forgetBook(const std::string& bookId) {
  pending_.erase(bookId);
  if (recoveryBookId_ == bookId) recoveryBookId_.reset();
}

// ---- what follows a book to a fresh id ------------------------------------------

void BookTransfers::retargetBook(const std::string& oldId, const std::string& newId) {
  // The new id is added only if the old one was pending, so a book without a record does not
  // become blocked.
  if (pending_.erase(oldId) > 0) pending_.insert(newId);
  if (transferBookId_ == oldId) transferBookId_ = newId;
  TransferProgress& progress = state_.host.transferProgress();
  // retargetUpload renames whichever upload is armed, so the old id has to be matched first.
  if (progress.uploading(oldId)) progress.retargetUpload(newId);
}

// The book becomes local in memory: no server, no cover published, nobody else's
// device bound to it. The caller writes the catalog.
void BookTransfers::markLeftCloud(const std::string& bookId) {
  for (Book& book : state_.core.rows().books) {
    if (book.id != bookId) continue;
    book.mode = BookMode::local;
    book.serverUrl.reset();
    book.tlsPin.reset();
    book.serverKey.reset();
    book.coverFileId.reset();
    book.coverWant.reset();
    book.cloudInitializing = false;
  }
  if (state_.core.rows().currentBookId == bookId) state_.catalog.unbindCollaborators(bookId);
  state_.catalog.revokeOwnerDevices(bookId);
  state_.host.forgetJoin(bookId);
}

QCoro::Task<> BookTransfers::clearCloudMemory(std::string bookId) {
  const LifeWatch alive = state_.host.stateWatch();
  // Holding a shared pointer keeps this same coordination in use across the waits below.
  const std::shared_ptr<SyncCoordination> sync = state_.host.sharedSync();
  co_await sync->clearCloudMemory(bookId);
  alive.check();
  sync->clearSyncFail(bookId);
  co_await sync->forgetBook(bookId);
  alive.check();
}

QCoro::Task<> BookTransfers::carryCloudWork(std::string oldId, std::string newId) {
  const LifeWatch alive = state_.host.stateWatch();
  co_await clearCloudMemory(oldId);
  alive.check();
  queueWholeBook(newId);
  // Written last, so that the saved outbox already holds everything queued for the new id.
  co_await state_.core.persistOutbox();
  alive.check();
}

// Does not look at the mark itself: resumeBody tests "filesQueued" before calling. The outbox is
// saved before the mark is set, so a crash in between leads to queueing again rather than to a
// mark for work that was never saved.
QCoro::Task<> BookTransfers::queueWholeBookOnce(std::string bookId) {
  const LifeWatch alive = state_.host.stateWatch();
  queueWholeBook(bookId);
  co_await state_.core.persistOutbox();
  alive.check();
  const auto uploads = static_cast<std::int64_t>(state_.core.sync().queuedUploads(bookId));
  co_await patchRecord(bookId, filesQueuedMark(uploads));
}

// Nothing of the book is on its server yet: every record and every file waits.
void BookTransfers::queueWholeBook(const std::string& bookId) {
  // A book with account a, entry t and no cover or documents yields header, catalog, acl,
  // account:a and tx:t.
  std::vector<std::string> keys{"header", "catalog", "acl"};
  for (const Account& account : state_.core.rows().accounts) {
    if (account.bookId == bookId) keys.push_back("account:" + account.id);
  }
  SyncCoordination& sync = state_.core.sync();
  for (const Tx& tx : state_.core.rows().transactions) {
    if (tx.bookId != bookId) continue;
    keys.push_back("tx:" + tx.id);
    // Files are asked for separately from the record keys, under the account's id for an entry and
    // under the document's own id for a document.
    if (!tx.files.empty()) sync.wantUpload(bookId, tx.accountId, tx.files);
  }
  for (const BookDoc& doc : state_.core.rows().docs) {
    if (doc.bookId != bookId) continue;
    keys.push_back("doc:" + doc.id);
    const std::vector<TxFile> files = documentAttachments(doc);
    if (!files.empty()) sync.wantUpload(bookId, doc.id, files);
  }
  if (state_.core.bookById(bookId) && state_.core.bookById(bookId)->coverPath) keys.push_back("cover");
  sync.enqueue(bookId, keys);
}

}  // namespace voma
