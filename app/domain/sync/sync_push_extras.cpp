/*
 * Prepares and posts the records that go beside the queued changes: the members' access lists and
 * the record of shared catalog keys. pushExtras turns them into text once, freshCount tells how
 * many would be posted, and sendExtras posts them one at a time. Both compare each text's digest
 * with work.synced, which sendExtras updates after each accepted post.
 */
#include "domain/sync/sync_push_extras.h"

#include <QDebug>

#include "domain/common/json.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_round_work_io.h"
#include "domain/sync/sync_transport.h"

namespace voma {
namespace {

constexpr const char* kCatalogKeysKey = "catalog:keys";

// A key with no digest yet counts as different, so a record never posted is sent.
bool differs(const SyncRoundWork& work, const std::string& syncedKey, const std::string& text) {
  const auto found = work.synced.find(syncedKey);
  return found == work.synced.end() || found->second != syncPlainDigest(text);
}

void log(const SyncRoundWork& work, const std::string& line) {
  qDebug().noquote() << QString::fromStdString("voma sync " + work.place.bookId + " " + line);
}

}  // namespace

// An access list whose bucket key is not held is still included, so that sendExtras can report it;
// only ids that fail validSyncId are dropped here.
PushExtras pushExtras(const SyncRoundWork& work) {
  PushExtras extras;
  for (const MemberAclPlain& acl : work.args.memberAcls) {
    if (validSyncId(acl.bucketId)) extras.memberAcls.push_back({acl.bucketId, syncPlainJson(acl.plain)});
  }
  if (!postsToCatalog(work)) return extras;
  Json keys = Json::object();
  for (const std::string& id : work.args.sharedKeyIds) {  // a sorted set: the record's order
    if (validSyncId(id) && holdsBucketKey(work, id)) keys[id] = work.keys.at(id);
  }
  if (!keys.empty()) extras.catalogKeys = syncPlainJson(Json{{"kind", "catalog_keys"}, {"keys", keys}});
  return extras;
}

// The conditions must stay the same as those in sendExtras, or the count will not match the posts
// it tries. Lists without a bucket key are not counted.
std::int64_t PushExtras::freshCount(const SyncRoundWork& work) const {
  std::int64_t count = 0;
  for (const PushSnapshot& acl : memberAcls) {
    if (holdsBucketKey(work, acl.bucketId) && differs(work, "acl:" + acl.bucketId, acl.text)) ++count;
  }
  if (catalogKeys && differs(work, kCatalogKeysKey, *catalogKeys)) ++count;
  return count;
}

// A failed post does not stop the others: every record is still tried, and the first error is what
// the caller gets.
QCoro::Task<std::optional<std::string>> sendExtras(SyncRoundWork& work, PushSender& sender, const PushExtras& extras) {
  std::optional<std::string> firstError;
  std::vector<std::string> missing;
  // The parameters are references, some to strings built in the call itself, so the task must be
  // awaited in the same expression. Kept for later, it would read strings that are gone.
  const auto postAlone = [&](const std::string& bucket, const std::string& syncedKey,
                             const std::string& text) -> QCoro::Task<std::optional<std::string>> {
    std::optional<std::string> error = co_await sender.postOne(bucket, text);
    if (!error) {
      // The digest is noted only after success, so a failed record still differs and is tried
      // again on a later call.
      work.synced[syncedKey] = syncPlainDigest(text);
      sender.countAccepted(1);
    } else if (!firstError) {
      firstError = error;
    }
    co_return error;
  };
  for (const PushSnapshot& acl : extras.memberAcls) {
    if (!holdsBucketKey(work, acl.bucketId)) {
      missing.push_back(acl.bucketId);
      continue;
    }
    if (!differs(work, "acl:" + acl.bucketId, acl.text)) continue;
    if (std::optional<std::string> error = co_await postAlone(acl.bucketId, "acl:" + acl.bucketId, acl.text)) {
      log(work, "acl " + acl.bucketId + " " + *error);
    }
  }
  if (extras.catalogKeys && differs(work, kCatalogKeysKey, *extras.catalogKeys)) {
    co_await postAlone("catalog", kCatalogKeysKey, *extras.catalogKeys);
  }
  if (!missing.empty()) {
    std::string ids;
    for (const std::string& id : missing) ids += (ids.empty() ? "" : ",") + id;
    log(work, "acl without key " + ids);
    // Missing keys are the reported error only when no post has failed before.
    if (!firstError) firstError = "acl_key";
  }
  // After an error the digests of the posts that did succeed are saved here, so they need not be
  // sent again. Without one, no save is made here.
  if (firstError) co_await saveRoundProgress(work, false);
  co_return firstError;
}

}  // namespace voma
