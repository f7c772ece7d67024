// Queued attachment files on their way to the book's server.
#include <QDebug>

#include "domain/common/json.h"
#include "domain/sync/upload_plan.h"
#include "state/cloud_sync.h"
#include "state/docs/doc_desk.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/ledger/book_ledger.h"
#include "state/sync/files/cloud_files.h"
#include "state/transfer/book_transfers.h"
#include "state/transfer/transfer_progress.h"

namespace voma {
namespace {

// Only entries with files count for uploads: a large book's others stay uncopied.
std::vector<Tx> txsWithFilesOf(StateCore& core, const std::string& bookId) {
  // The matching entries are copied, so the result does not depend on the live rows once it is
  // built.
  std::vector<Tx> txs;
  for (const Tx& tx : core.rows().transactions) {
    if (tx.bookId == bookId && !tx.files.empty()) txs.push_back(tx);
  }
  return txs;
}

// The count a transfer wrote into its record. An absent record, one that is no object, or a total
// that is no integer gives none, so the JSON getter below cannot throw on a wrong type.
std::optional<std::int64_t> storedFileTotal(const std::optional<Json>& record) {
  if (!record || !record->is_object()) return std::nullopt;
  const auto total = record->find("fileTotal");
  if (total == record->end() || !total->is_number_integer()) return std::nullopt;
  return total->get<std::int64_t>();
}

}  // namespace

// Takes out the entries with this file id whatever their bucket, and leaves writing the outbox to
// the callers. The unreferenced case in uploadOne relies on the persist that ends uploadPending.
void CloudFiles::dropUpload(const std::string& bookId, const std::string& fileId) {
  state_.core.sync().dropUploads(bookId, [&](const SyncFileUp& up) { return up.fileId == fileId; });
}

QCoro::Task<std::optional<std::string>> CloudFiles::uploadPending(std::string bookId,
                                                                  std::shared_ptr<const std::vector<std::string>> doneKeys,
                                                                  std::set<std::string> gaps) {
  StateCore& core = state_.core;
  // Taken before the first suspension and checked after each co_await, before the state is used
  // again.
  const LifeWatch alive = state_.host.stateWatch();
  const Book* book = core.bookById(bookId);
  if (!book || book->mode == BookMode::local) co_return std::nullopt;
  const std::shared_ptr<SyncCoordination> sync = state_.host.sharedSync();
  // Worked out once for the whole run: entries outside `known` leave the queue, those in `held`
  // are skipped, and `referenced` decides in uploadOne whether lost bytes are a failure.
  const UploadSets sets = uploadSets(txsWithFilesOf(core, bookId), state_.docs.docsOf(bookId), gaps);
  if (sync->dropUploads(bookId, [&](const SyncFileUp& up) { return !sets.known.contains(up.fileId); })) {
    core.persistOutbox();
  }
  // A copy, because uploadOne removes entries from the live queue while the loop below walks this
  // list.
  const std::vector<SyncFileUp> work = sync->uploadsOf(bookId);
  TransferProgress& progress = state_.progress;
  // The record is read only when a transfer shows its progress. A stored total of 10 with 4
  // entries waiting starts the display at 6 of 10.
  if (!work.empty() && progress.uploading(bookId)) {
    const std::optional<Json> record = co_await state_.transfers.readRecord(bookId);
    alive.check();
    const UploadCounts counts = uploadCounts(storedFileTotal(record), work.size());
    progress.noteUploadFiles(bookId, counts.done, counts.total);
  }
  const std::vector<SyncFileDrop> drops = sync->fileDropsOf(bookId);
  const std::vector<SyncVoid> voids = sync->voidsOf(bookId);
  std::optional<std::string> failure;
  for (const SyncFileUp& up : work) {
    // Skipped entries stay queued and are not reported as failures.
    if (gaps.contains(up.bucketId) || sets.held.contains(up.fileId)) continue;
    if (doneKeys && fileRetiring(drops, voids, bookId, up.fileId, *doneKeys)) continue;
    // A missing failure word is not enough to count a file, since an unreferenced entry that was
    // merely dropped also answers none.
    bool stored = false;
    const std::optional<std::string> word =
        co_await uploadOne(bookId, up.fileId, up.bucketId, sets.referenced.contains(up.fileId), stored);
    alive.check();
    if (word && !failure) failure = word;
    if (stored) progress.countUploadedFile(bookId);
  }
  // Awaited, so that entries dropped without a write of their own are also gone from the stored
  // outbox when the caller goes on.
  co_await core.persistOutbox();
  alive.check();
  co_return failure;
}

// `stored`: the object is on the server now (and its entry gone).
QCoro::Task<std::optional<std::string>> CloudFiles::uploadOne(const std::string& bookId, const std::string& fileId,
                                                              const std::string& bucketId, bool referenced, bool& stored) {
  // The reference parameters outlive the suspensions because uploadPending awaits this call
  // directly and keeps what they refer to in its own frame.
  StateCore& core = state_.core;
  const LifeWatch alive = state_.host.stateWatch();
  std::optional<Bytes> bytes = co_await state_.ledger.localTxFileBytes(bookId, fileId);
  alive.check();
  if (!bytes && !referenced) {
    // Only a voided document keeps it, and its bytes are gone: nobody will ask.
    dropUpload(bookId, fileId);
    co_return std::nullopt;
  }
  // A file the book still refers to gets a second chance through the ledger's full read, which can
  // bring the bytes back from the server.
  if (!bytes) {
    bytes = co_await state_.ledger.readTxFileBytes(bookId, fileId);
    alive.check();
  }
  if (!bytes) co_return std::string("attachment_missing");
  // Looked up only after the awaits: a pointer taken before them could be stale by now.
  const Book* book = core.bookById(bookId);
  if (!book) co_return std::string("missing");
  const std::shared_ptr<CloudSync> cloud = state_.host.sharedCloud();
  const std::optional<std::string> word = co_await cloud->putObject(*book, bucketId, fileId, std::move(*bytes));
  alive.check();
  if (word) {
    qDebug().noquote() << "voma sync" << QString::fromStdString(bookId) << "upload of" << QString::fromStdString(fileId)
                       << "failed:" << QString::fromStdString(*word);
    co_return word;
  }
  // The entry goes only once the server has taken the object, so the failure return above leaves
  // it for a later call.
  dropUpload(bookId, fileId);
  co_await core.persistOutbox();
  alive.check();
  stored = true;
  co_return std::nullopt;
}

// The queue entry goes before the server's object, so a later upload run does not find it and put
// the file back. When the deletion fails, its word is returned but the local bytes and the entry
// are already gone.
QCoro::Task<std::optional<std::string>> CloudFiles::eraseCloudFile(std::string bookId, std::string fileId) {
  StateCore& core = state_.core;
  const LifeWatch alive = state_.host.stateWatch();
  const Book* known = core.bookById(bookId);
  if (!known) co_return std::nullopt;
  // A copy, since the book is needed again after a suspension.
  const Book book = *known;
  // Named, not a temporary of the co_await: g++ 12 mishandles such initialisers.
  std::vector<TxFile> gone{TxFile{fileId, "", 0, "application/octet-stream"}};
  co_await state_.ledger.dropTxFiles(bookId, std::move(gone));
  alive.check();
  dropUpload(bookId, fileId);
  core.persistOutbox();
  const std::shared_ptr<CloudSync> cloud = state_.host.sharedCloud();
  co_return co_await cloud->deleteObject(book, std::move(fileId));
}

bool CloudFiles::docFilesPending(const BookDoc& doc) const {
  // The qualified name reaches the free function, which the member of the same name would
  // otherwise hide.
  return voma::docFilesPending(doc, state_.core.sync().uploadsOf(doc.bookId));
}

std::set<std::string> CloudFiles::pendingDocIds(const std::string& bookId) const {
  // Read once for all the documents instead of once for each.
  const std::vector<SyncFileUp> ups = state_.core.sync().uploadsOf(bookId);
  std::set<std::string> ids;
  for (const BookDoc& doc : state_.core.rows().docs) {
    if (doc.bookId == bookId && voma::docFilesPending(doc, ups)) ids.insert(doc.id);
  }
  return ids;
}

}  // namespace voma
