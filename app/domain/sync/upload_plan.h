#pragma once
// Which queued attachment uploads of a book may go now: the files the book still
// refers to, those held back behind pull gaps, those whose removal was just
// accepted, the progress counts of a transfer's upload, and whether a document
// still waits for its own files.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/records/tx.h"
#include "domain/sync/sync_outbox_items.h"

namespace voma {

struct UploadSets {
  std::set<std::string> held;        // behind a document bucket with pull gaps
  std::set<std::string> referenced;  // by a transaction or a document not voided
  std::set<std::string> known;       // referenced, or only by a voided document
};

// The book's transactions and documents (only the book's are passed) against the
// buckets whose pulls left gaps.
UploadSets uploadSets(const std::vector<Tx>& txs, const std::vector<BookDoc>& docs, const std::set<std::string>& gaps);

// The file's removal (an edit that dropped it, or a deletion that voided it) is
// among the keys the push just had accepted: the file is retired, not uploaded.
bool fileRetiring(const std::vector<SyncFileDrop>& drops, const std::vector<SyncVoid>& voids,
                  const std::string& bookId, const std::string& fileId, const std::vector<std::string>& doneKeys);

struct UploadCounts {
  std::int64_t done = 0;
  std::int64_t total = 0;
};
// A transfer records how many files it queued; what is left of them counts as
// not done. A stored total below what is left is not believed.
UploadCounts uploadCounts(std::optional<std::int64_t> storedTotal, std::size_t left);

// Any of the document's own files or its events' files (not its settlement's) is
// still queued for upload in its book.
bool docFilesPending(const BookDoc& doc, const std::vector<SyncFileUp>& ups);

// A file that can never be stored on a server: nothing to name it by, or no bytes.
bool unsendableFile(const TxFile& file);

}  // namespace voma
