/*
 * Settles which object a book wants as its cover, downloads it, has it checked and re-encoded, and
 * records the outcome in the book's row. The want is the pending state: a failed download or disk
 * write leaves it set, so a later call can try again, while a stored or refused cover clears it.
 * The row is looked up again after the download, because it may have changed during the wait.
 */
#include "state/sync/pulled/cover_fetch.h"

#include <QDebug>
#include <filesystem>

#include "domain/common/wire_id.h"
#include "domain/vault/book_cover.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/sync/pulled/cover_image.h"
#include "state/sync/pulled/pulled_rows.h"

namespace voma {
bool coverFileExists(const std::optional<std::string>& path) {
  // With an error code passed, a path that cannot be examined counts as missing instead of
  // throwing.
  std::error_code error;
  return path && !path->empty() && std::filesystem::is_regular_file(*path, error);
}

namespace {

void say(const std::string& bookId, const std::string& what) {
  qDebug().noquote() << QString::fromStdString("voma sync " + bookId + " cover " + what);
}

}  // namespace

QCoro::Task<bool> fetchWantedCover(PulledState state, std::string bookId) {
  PulledRows rows(state);
  const LifeWatch alive = rows.watch();
  const Book* book = rows.book(bookId);
  if (!book || book->mode == BookMode::local) co_return true;
  std::string want = book->coverWant.value_or("");
  if (want.empty()) {
    const std::string published = book->coverFileId.value_or("");
    if (published.empty() || coverFileExists(book->coverPath)) co_return true;
    // Recorded before the download: the check after it compares coverWant with the id asked for,
    // and an unset want would make the fetched cover look stale.
    BookChanges wanted;
    wanted.coverWant = published;
    rows.patchCover(bookId, wanted);
    want = published;
  }
  BookChanges refused;
  refused.clearCoverWant = true;
  // An object id names a server path: only a wire id is ever asked for.
  if (!isWireId(want)) {
    say(bookId, "refused: no object id");
    rows.patchCover(bookId, refused);
    co_return false;
  }
  // A copy, so the server address used for the request can still be compared once the row has
  // changed.
  const Book asked = *rows.book(bookId);
  const std::shared_ptr<SyncCoordination> sync = rows.sharedSync();
  const std::optional<Bytes> bytes = co_await sync->getObject(asked, want);
  alive.check();
  if (!bytes) co_return false;
  const Book* now = rows.book(bookId);
  // The book went elsewhere or wants another cover meanwhile: this one is stale.
  if (!now || now->mode == BookMode::local || now->serverUrl != asked.serverUrl || now->coverWant != want) {
    co_return true;
  }
  const std::optional<std::string> png = coverPngFrom(*bytes);
  if (!png) {
    say(bookId, "refused: not a picture within the size cap");
    rows.patchCover(bookId, refused);
    co_return false;
  }
  const std::optional<std::filesystem::path> folder = rows.coversDir();
  const std::optional<std::string> path = folder ? writeBookCoverBytes(*folder, *png, bookId) : std::nullopt;
  // The want stays set here, unlike after a refusal: the picture was good and only storing it
  // failed.
  if (!path) co_return false;
  BookChanges stored;
  stored.coverPath = *path;
  stored.coverFileId = want;
  stored.clearCoverWant = true;
  rows.patchCover(bookId, stored);
  co_return true;
}

}  // namespace voma
