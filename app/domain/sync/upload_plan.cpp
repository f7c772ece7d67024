/*
 * Answers questions about queued uploads by comparing ids in the records, queue items and accepted
 * keys it is given. It keeps no state and changes none of its arguments, so the functions can be
 * called in any order.
 */
#include "domain/sync/upload_plan.h"

#include <algorithm>

#include "domain/records/attachment_refs.h"

namespace voma {
namespace {

void addIds(std::set<std::string>& into, const std::vector<TxFile>& files) {
  for (const TxFile& file : files) into.insert(file.id);
}

bool has(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

UploadSets uploadSets(const std::vector<Tx>& txs, const std::vector<BookDoc>& docs, const std::set<std::string>& gaps) {
  UploadSets sets;
  for (const Tx& tx : txs) {
    addIds(sets.referenced, tx.files);
    // Only the link to a document can hold a transaction's files; they are referenced either way.
    if (tx.docId && gaps.contains(*tx.docId)) addIds(sets.held, tx.files);
  }
  for (const BookDoc& doc : docs) {
    const std::vector<TxFile> files = documentAttachments(doc);
    // A voided document adds to known alone, but a file it shares with a transaction is still
    // referenced through that one.
    addIds(doc.status == BookDocStatus::voided ? sets.known : sets.referenced, files);
    if (gaps.contains(doc.id)) addIds(sets.held, files);
  }
  // Makes known a superset of referenced, so an id missing from known belongs to none of the
  // records passed in.
  sets.known.insert(sets.referenced.begin(), sets.referenced.end());
  return sets;
}

bool fileRetiring(const std::vector<SyncFileDrop>& drops, const std::vector<SyncVoid>& voids,
                  const std::string& bookId, const std::string& fileId, const std::vector<std::string>& doneKeys) {
  for (const SyncFileDrop& drop : drops) {
    if (drop.bookId == bookId && drop.fileId == fileId && has(doneKeys, "tx:" + drop.txId)) return true;
  }
  for (const SyncVoid& item : voids) {
    // The void itself must have been accepted before its file list counts.
    if (item.bookId != bookId || !has(doneKeys, "void:" + item.id)) continue;
    if (std::find(item.fileIds.begin(), item.fileIds.end(), fileId) != item.fileIds.end()) return true;
  }
  return false;
}

UploadCounts uploadCounts(std::optional<std::int64_t> storedTotal, std::size_t left) {
  const auto remaining = static_cast<std::int64_t>(left);
  // Keeps total at or above remaining, so done cannot go below zero: 3 stored with 4 left gives 0
  // of 4.
  const std::int64_t total = storedTotal && *storedTotal >= remaining ? *storedTotal : remaining;
  return UploadCounts{total - remaining, total};
}

bool docFilesPending(const BookDoc& doc, const std::vector<SyncFileUp>& ups) {
  std::set<std::string> own;
  addIds(own, doc.files);
  for (const BookDocEvent& event : doc.events) addIds(own, event.files);
  return std::any_of(ups.begin(), ups.end(),
                     [&](const SyncFileUp& up) { return up.bookId == doc.bookId && own.contains(up.fileId); });
}

bool unsendableFile(const TxFile& file) { return file.id.empty() || file.size == 0; }

}  // namespace voma
