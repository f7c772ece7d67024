// A pulled cover record: the cover object another device published, or none
// when it removed the cover. A newer local cover stays; the same published
// object already on disk is not fetched again.
#include "domain/common/json.h"
#include "domain/common/wire_id.h"
#include "domain/vault/book_cover.h"
#include "state/state_core.h"
#include "state/sync/pull_batch.h"
#include "state/sync/pulled/cover_fetch.h"
#include "state/sync/pulled/pulled_face_kinds.h"
#include "state/sync/pulled/pulled_face_parts.h"
#include "state/sync/pulled/pulled_rows.h"

namespace voma {
namespace {

// The cover fields after the pulled record: a published object is wanted
// unless it is the one on disk; no object removes the picture here.
void applyPulledFace(PulledRows& rows, const std::string& bookId, const std::optional<std::string>& fileId) {
  const Book* book = rows.book(bookId);
  if (!book) return;
  BookChanges changes;
  if (fileId && !fileId->empty()) {
    if (book->coverFileId == fileId && coverFileExists(book->coverPath)) {
      changes.clearCoverWant = true;
    } else {
      changes.coverWant = *fileId;
    }
  } else {
    if (const auto folder = rows.coversDir(); folder && book->coverPath) deleteBookCover(*folder, *book->coverPath);
    changes.clearCover = true;
    changes.clearCoverFile = true;
    changes.clearCoverWant = true;
  }
  rows.patchCover(bookId, changes);
}

}  // namespace

QCoro::Task<void> applyPulledCover(PulledContext& c, Json record) {
  PulledRows rows(c.state);
  const LifeWatch alive = rows.watch();
  const std::int64_t at = pulledStamp(record, "at");
  const Book* book = rows.book(c.bookId);
  if (!book || at < book->coverAt || c.batch.skips(c.bookId, "cover")) co_return;
  const Json& given = pulledField(record, "fileId");
  std::optional<std::string> fileId;
  if (given.is_string()) fileId = given.get<std::string>();
  // An object id names a server path: a record naming anything else is not taken.
  if (fileId && !fileId->empty() && !isWireId(*fileId)) co_return;
  const std::string bookId = c.bookId;
  applyPulledFace(rows, bookId, fileId);
  BookChanges stamped;
  stamped.coverAt = at;
  if (Book* row = rows.book(bookId)) *row = row->copyWith(stamped);
  c.state.core.trackWrite(c.state.core.persistBook(bookId, {}));
  const Book* now = rows.book(bookId);
  if (!now || !now->coverWant) co_return;
  co_await fetchWantedCover(c.state, bookId);
  alive.check();
}

}  // namespace voma
