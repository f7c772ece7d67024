// A closed document tells the other devices once all its files are stored.
#include "domain/pairing/member_device.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_plain_records.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/sync/files/cloud_files.h"

namespace voma {
namespace {

bool closed(const BookDoc& doc) {
  return doc.status != BookDocStatus::pending && doc.status != BookDocStatus::returned;
}

// The document's revision as it stands is what the server holds (`synced`: the
// digest last pushed, by document id).
bool onServer(const BookDoc& doc, const std::map<std::string, std::string>& synced) {
  const auto digest = synced.find(doc.id);
  return digest != synced.end() && digest->second == syncPlainDigest(syncPlainJson(docSyncPlain(doc)));
}

}  // namespace

QCoro::Task<bool> CloudFiles::acknowledgeDocFiles(std::string bookId) {
  AppState& state = state_;
  const LifeWatch alive = state.lifetime_.watch();
  const std::map<std::string, std::string> syncedDigests = state.members().syncedDocDigests(bookId);
  const std::string deviceId = looksLikeDeviceId(state.device.deviceId) ? state.device.deviceId : std::string();
  const std::string memberId = state.members().meOf(bookId).id;
  // Only the device that made the last move declares the files: it is the one
  // that queued them.
  const auto lastIsMine = [&](const BookDoc& doc) {
    if (doc.events.empty()) return false;
    const BookDocEvent& last = doc.events.back();
    if (last.deviceId) return !deviceId.empty() && *last.deviceId == deviceId;
    return last.actorId == memberId;
  };
  std::vector<std::string> keys;
  std::vector<BookDoc> next = state.bookDocs_;
  for (BookDoc& doc : next) {
    if (doc.bookId != bookId || !closed(doc) || doc.filesReady || docFilesPending(doc)) continue;
    if (!lastIsMine(doc) || !onServer(doc, syncedDigests)) continue;
    BookDocChanges changes;
    changes.version = doc.version + 1;
    changes.filesReady = true;
    doc = doc.copyWith(changes);
    keys.push_back("doc:" + doc.id);
  }
  if (keys.empty()) co_return false;
  state.bookDocs_ = std::move(next);
  state.enqueue_(bookId, keys);
  state.notifyListeners();
  co_await state.persistBook(bookId);
  alive.check();
  co_return true;
}

}  // namespace voma
