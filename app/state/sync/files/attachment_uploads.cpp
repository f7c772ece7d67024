// Queued attachment files on their way to the book's server.
#include <QDebug>

#include "domain/common/json.h"
#include "domain/sync/upload_plan.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "state/sync/files/cloud_files.h"
#include "state/transfer/book_transfers.h"
#include "state/transfer/transfer_progress.h"

namespace voma {
namespace {

std::vector<Tx> txsOf(const AppState& state, const std::string& bookId) {
  std::vector<Tx> txs;
  for (const Tx& tx : state.transactions) {
    if (tx.bookId == bookId) txs.push_back(tx);
  }
  return txs;
}

std::optional<std::int64_t> storedFileTotal(const std::optional<Json>& record) {
  if (!record || !record->is_object()) return std::nullopt;
  const auto total = record->find("fileTotal");
  if (total == record->end() || !total->is_number_integer()) return std::nullopt;
  return total->get<std::int64_t>();
}

}  // namespace

void CloudFiles::dropUpload(const std::string& bookId, const std::string& fileId) {
  state_.sync_->dropUploads(bookId, [&](const SyncFileUp& up) { return up.fileId == fileId; });
}

QCoro::Task<std::optional<std::string>> CloudFiles::uploadPending(std::string bookId, std::vector<std::string> doneKeys,
                                                                  std::set<std::string> gaps) {
  AppState& state = state_;
  const LifeWatch alive = state.lifetime_.watch();
  const Book* book = state.bookById(bookId);
  if (!book || book->mode == BookMode::local) co_return std::nullopt;
  const std::shared_ptr<SyncCoordination> sync = state.sync_;
  const UploadSets sets = uploadSets(txsOf(state, bookId), state.docsOf(bookId), gaps);
  if (sync->dropUploads(bookId, [&](const SyncFileUp& up) { return !sets.known.contains(up.fileId); })) {
    state.persistOutbox_();
  }
  const std::vector<SyncFileUp> work = sync->uploadsOf(bookId);
  TransferProgress& progress = state.transferProgress();
  if (!work.empty() && progress.uploading(bookId)) {
    const std::optional<Json> record = co_await state.transfers_->readRecord(bookId);
    alive.check();
    const UploadCounts counts = uploadCounts(storedFileTotal(record), work.size());
    progress.noteUploadFiles(bookId, counts.done, counts.total);
  }
  const std::vector<SyncFileDrop> drops = sync->fileDropsOf(bookId);
  const std::vector<SyncVoid> voids = sync->voidsOf(bookId);
  std::optional<std::string> failure;
  for (const SyncFileUp& up : work) {
    if (gaps.contains(up.bucketId) || sets.held.contains(up.fileId)) continue;
    if (fileRetiring(drops, voids, bookId, up.fileId, doneKeys)) continue;
    bool stored = false;
    const std::optional<std::string> word =
        co_await uploadOne(bookId, up.fileId, up.bucketId, sets.referenced.contains(up.fileId), stored);
    alive.check();
    if (word && !failure) failure = word;
    if (stored) progress.countUploadedFile(bookId);
  }
  co_await state.persistOutbox_();
  alive.check();
  co_return failure;
}

// `stored`: the object is on the server now (and its entry gone).
QCoro::Task<std::optional<std::string>> CloudFiles::uploadOne(const std::string& bookId, const std::string& fileId,
                                                              const std::string& bucketId, bool referenced, bool& stored) {
  AppState& state = state_;
  const LifeWatch alive = state.lifetime_.watch();
  std::optional<Bytes> bytes = co_await state.ledger().localTxFileBytes(bookId, fileId);
  alive.check();
  if (!bytes && !referenced) {
    // Only a voided document keeps it, and its bytes are gone: nobody will ask.
    dropUpload(bookId, fileId);
    co_return std::nullopt;
  }
  if (!bytes) {
    bytes = co_await state.ledger().readTxFileBytes(bookId, fileId);
    alive.check();
  }
  if (!bytes) co_return std::string("attachment_missing");
  const Book* book = state.bookById(bookId);
  if (!book) co_return std::string("missing");
  const std::shared_ptr<CloudSync> cloud = state.cloud_;
  const std::optional<std::string> word = co_await cloud->putObject(*book, bucketId, fileId, std::move(*bytes));
  alive.check();
  if (word) {
    qDebug().noquote() << "voma sync" << QString::fromStdString(bookId) << "upload of" << QString::fromStdString(fileId)
                       << "failed:" << QString::fromStdString(*word);
    co_return word;
  }
  dropUpload(bookId, fileId);
  co_await state.persistOutbox_();
  alive.check();
  stored = true;
  co_return std::nullopt;
}

QCoro::Task<std::optional<std::string>> CloudFiles::eraseCloudFile(std::string bookId, std::string fileId) {
  AppState& state = state_;
  const LifeWatch alive = state.lifetime_.watch();
  const Book* known = state.bookById(bookId);
  if (!known) co_return std::nullopt;
  const Book book = *known;
  // Named, not a temporary of the co_await: g++ 12 mishandles such initialisers.
  std::vector<TxFile> gone{TxFile{fileId, "", 0, "application/octet-stream"}};
  co_await state.ledger().dropTxFiles(bookId, std::move(gone));
  alive.check();
  dropUpload(bookId, fileId);
  state.persistOutbox_();
  const std::shared_ptr<CloudSync> cloud = state.cloud_;
  co_return co_await cloud->deleteObject(book, std::move(fileId));
}

bool CloudFiles::docFilesPending(const BookDoc& doc) const {
  return voma::docFilesPending(doc, state_.sync_->uploadsOf(doc.bookId));
}

std::set<std::string> CloudFiles::pendingDocIds(const std::string& bookId) const {
  const std::vector<SyncFileUp> ups = state_.sync_->uploadsOf(bookId);
  std::set<std::string> ids;
  for (const BookDoc& doc : state_.bookDocs_) {
    if (doc.bookId == bookId && voma::docFilesPending(doc, ups)) ids.insert(doc.id);
  }
  return ids;
}

}  // namespace voma
