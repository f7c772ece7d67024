/*
 * Collects a book's files from its entries and documents, then walks them one at a time, either to
 * find those the device lacks or to bring each of them onto it. missing() puts the progress stage
 * around inspect(), which does the reading. After each wait the owner is checked to be alive
 * before its state is touched again, and OwnerGone is passed on without any cleanup.
 */
#include "state/transfer/attachment_checks.h"

#include <QDebug>
#include <algorithm>
#include <map>
#include <set>

#include "state/ledger/book_ledger.h"
#include "state/state_core.h"
#include "state/transfer/transfer_progress.h"

namespace voma {
namespace {

// Adds files to the list while at holds each id's index in it, so a repeated id is found without a
// scan. The ids a, b, a leave two items, a and b, with a carrying its second reference. Both
// containers must be handed on together from call to call, and files without an id are skipped.
void note(std::vector<std::pair<std::string, TxFile>>& map, std::map<std::string, std::size_t>& at,
          const std::vector<TxFile>& files) {
  for (const TxFile& file : files) {
    if (file.id.empty()) continue;
    const auto known = at.find(file.id);
    if (known != at.end()) {
      map[known->second].second = file;
      continue;
    }
    at.emplace(file.id, map.size());
    map.emplace_back(file.id, file);
  }
}

bool refersTo(const std::vector<TxFile>& files, const std::set<std::string>& ids) {
  return std::any_of(files.begin(), files.end(), [&](const TxFile& file) { return ids.contains(file.id); });
}

}  // namespace

// A size of 0 counts as not recorded and accepts any bytes; a size of 12 with 10 bytes read is
// damaged. Testing for a size above 0 first keeps a negative one from being cast to a huge
// unsigned number.
bool damagedFile(const TxFile& file, std::size_t bytes) {
  return file.size > 0 && static_cast<std::size_t>(file.size) != bytes;
}

std::vector<std::pair<std::string, TxFile>> AttachmentChecks::fileMap(const std::string& bookId) const {
  std::vector<std::pair<std::string, TxFile>> map;
  std::map<std::string, std::size_t> at;
  for (const Tx& tx : state_.core.rows().transactions) {
    if (tx.bookId == bookId) note(map, at, tx.files);
  }
  for (const BookDoc& doc : state_.core.rows().docs) {
    if (doc.bookId == bookId) note(map, at, documentAttachments(doc));
  }
  return map;
}

QCoro::Task<BookAttachmentGaps> AttachmentChecks::missing(std::string bookId) {
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  TransferProgress& progress = host.transferProgress();
  progress.noteBookWork(BookWorkStage::checkingAttachments);
  BookAttachmentGaps gaps;
  try {
    gaps = co_await inspect(std::move(bookId));
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    // The progress object belongs to the host, so it may be touched only once the owner is known
    // to be alive.
    alive.check();
    progress.noteBookWork(std::nullopt);
    throw;
  }
  alive.check();
  progress.noteBookWork(std::nullopt);
  co_return gaps;
}

QCoro::Task<BookAttachmentGaps> AttachmentChecks::inspect(std::string bookId) {
  StateCore& core = state_.core;
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  // A list of its own, so the loop can wait between files without holding on to rows that may
  // change meanwhile.
  const std::vector<std::pair<std::string, TxFile>> files = fileMap(bookId);
  BookAttachmentGaps gaps;
  // Without files there is nothing to read, so the book counts as checked even while it is locked.
  if (files.empty()) {
    gaps.checked = true;
    co_return gaps;
  }
  if (!host.store() || host.isLocked() || !host.bookKeys().contains(bookId) || !core.bookContentsReady(bookId)) {
    co_return BookAttachmentGaps::unchecked();
  }
  const auto total = static_cast<std::int64_t>(files.size());
  TransferProgress& progress = host.transferProgress();
  progress.noteBookWork(BookWorkStage::checkingAttachments, 0, total);
  std::int64_t done = 0;
  for (const auto& [id, file] : files) {
    std::optional<Bytes> bytes;
    try {
      bytes = co_await state_.ledger.localTxFileBytes(bookId, id);
    } catch (const OwnerGone&) {
      throw;
    } catch (const std::exception& e) {
      alive.check();
      qWarning().noquote() << "voma attach: check stopped:" << e.what();
      co_return BookAttachmentGaps::unchecked();
    }
    alive.check();
    if (!bytes || damagedFile(file, bytes->size())) gaps.missing.emplace_back(id, file);
    progress.noteBookWork(BookWorkStage::checkingAttachments, ++done, total);
  }
  const std::vector<std::string> ids = gaps.ids();
  const std::set<std::string> gone(ids.begin(), ids.end());
  // Goes over the rows as they are after the waits: an entry added meanwhile that refers to a
  // missing id is listed too.
  for (const Tx& tx : core.rows().transactions) {
    if (tx.bookId == bookId && refersTo(tx.files, gone)) gaps.transactions.push_back(tx);
  }
  for (const BookDoc& doc : core.rows().docs) {
    if (doc.bookId == bookId && refersTo(documentAttachments(doc), gone)) gaps.documents.push_back(doc);
  }
  gaps.checked = true;
  co_return gaps;
}

QCoro::Task<std::optional<std::string>> AttachmentChecks::cacheAll(std::string bookId) {
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  const std::vector<std::pair<std::string, TxFile>> files = fileMap(bookId);
  const auto total = static_cast<std::int64_t>(files.size());
  TransferProgress& progress = host.transferProgress();
  progress.noteBookWork(BookWorkStage::checkingAttachments, 0, total);
  std::int64_t done = 0;
  for (const auto& [id, file] : files) {
    // An exception from this read is not caught here, unlike in inspect(), and reaches the caller.
    const std::optional<Bytes> bytes = co_await state_.ledger.readTxFileBytes(bookId, id);
    alive.check();
    if (!bytes || damagedFile(file, bytes->size())) co_return std::string("attachment_missing");
    progress.noteBookWork(BookWorkStage::checkingAttachments, ++done, total);
  }
  co_return std::nullopt;
}

}  // namespace voma
