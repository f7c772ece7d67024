// A closed document tells the other devices once all its files are stored.
#include "domain/pairing/member_device.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_plain_records.h"
#include "state/state_core.h"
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
  StateCore& core = state_.core;
  const LifeWatch alive = state_.host.stateWatch();
  const std::map<std::string, std::string> syncedDigests = state_.members.syncedDocDigests(bookId);
  const std::string deviceId = looksLikeDeviceId(core.thisDevice().deviceId) ? core.thisDevice().deviceId : std::string();
  const std::string memberId = state_.members.meOf(bookId).id;
  // Only the device that made the last move declares the files: it is the one
  // that queued them.
  const auto lastIsMine = [&](const BookDoc& doc) {
    if (doc.events.empty()) return false;
    const BookDocEvent& last = doc.events.back();
    if (last.deviceId) return !deviceId.empty() && *last.deviceId == deviceId;
    return last.actorId == memberId;
  };
  std::vector<std::string> keys;
  std::vector<BookDoc> next = core.rows().docs;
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
  core.rows().docs = std::move(next);
  core.enqueueKeys(bookId, keys);
  core.notifyListeners();
  co_await core.persistBook(bookId, {});
  alive.check();
  co_return true;
}

}  // namespace voma
