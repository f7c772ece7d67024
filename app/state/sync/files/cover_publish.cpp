// The book's cover picture on its server: published by the members who push the
// book's face, fetched by the others.
#include <QDebug>
#include <chrono>
#include <fstream>
#include <iterator>

#include "domain/sync/sync_objects.h"
#include "state/cloud_sync.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/members/book_members.h"
#include "state/sync/files/cloud_files.h"
#include "state/sync/pulled/cover_fetch.h"
#include "state/sync/pulled/pulled_rows.h"

namespace voma {
namespace {

// The picture at the path; none for no path, a missing file, one too large to be
// an object, or any read error.
std::optional<Bytes> readCoverFile(const std::optional<std::string>& path) {
  if (!coverFileExists(path)) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  Bytes bytes;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad() || bytes.size() > kSyncObjectMaxBytes) return std::nullopt;
  return bytes;
}

std::string freshCoverObjectId() {
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return "c" + std::to_string(micros);
}

}  // namespace

bool CloudFiles::coverReadyToAnnounce(const Book& book) {
  return !(book.coverPath && !book.coverPath->empty() && (!book.coverFileId || book.coverFileId->empty()));
}

QCoro::Task<bool> CloudFiles::publishCover(std::string bookId) {
  const LifeWatch alive = state_.host.stateWatch();
  const Book* known = state_.core.bookById(bookId);
  if (!known || known->mode == BookMode::local) co_return false;
  if (!state_.members.isOwnerOf(bookId) && !state_.members.managesBook(bookId)) co_return false;
  if (!state_.core.sync().isQueued(bookId, "cover")) co_return false;
  const Book book = *known;
  const bool published = book.coverFileId && !book.coverFileId->empty();
  std::optional<Bytes> bytes = readCoverFile(book.coverPath);
  const std::shared_ptr<CloudSync> cloud = state_.host.sharedCloud();
  BookChanges changes;
  if (bytes && !bytes->empty()) {
    if (published) co_return false;
    const std::string objectId = freshCoverObjectId();
    const std::optional<std::string> word = co_await cloud->putObject(book, "header", objectId, std::move(*bytes));
    alive.check();
    if (word) {
      qDebug().noquote() << "voma sync" << QString::fromStdString(bookId) << "cover upload failed:"
                         << QString::fromStdString(*word);
      co_return false;
    }
    changes.coverFileId = objectId;
    changes.clearCoverWant = true;
  } else {
    if (!published) co_return false;
    const std::optional<std::string> word = co_await cloud->deleteObject(book, *book.coverFileId);
    alive.check();
    if (word) co_return false;
    changes.clearCoverFile = true;
  }
  // A cover edited meanwhile is a new cover: the object just stored is not its.
  const Book* now = state_.core.bookById(bookId);
  if (!now || now->coverAt != book.coverAt || now->coverPath != book.coverPath) co_return true;
  PulledRows(state_).patchCover(bookId, changes);
  co_return true;
}

QCoro::Task<bool> CloudFiles::fetchWantedCover(std::string bookId) {
  co_return co_await voma::fetchWantedCover(state_, std::move(bookId));
}

}  // namespace voma
