#include "domain/sync/sync_push_sender.h"

#include <QDebug>
#include <QScopeGuard>
#include <algorithm>
#include <utility>
#include <unordered_map>
#include <unordered_set>

#include "domain/common/json.h"
#include "domain/common/json_text.h"
#include "domain/sync/catalog_sync.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/on_worker.h"
#include "domain/sync/sync_box.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_plain_rules.h"
#include "domain/sync/sync_round_work_io.h"

namespace voma {
namespace {

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

void wipeAll(std::vector<Bytes>& list) {
  for (Bytes& bytes : list) wipeBytes(bytes);
}

// In the items' order. A batch holds up to a thousand entries' keys: they are
// told apart with a hash set, not by looking through the keys found so far.
std::vector<std::string> distinctQueueKeys(const PushBatch& items) {
  std::vector<std::string> keys;
  std::unordered_set<std::string> seen;
  for (const PushItem* item : items) {
    std::optional<std::string> key = syncQueueKeyOf(item->plainKey);
    if (key && seen.insert(*key).second) keys.push_back(std::move(*key));
  }
  return keys;
}

// The request body of a batch, made on a worker: each item's text sealed with
// its bucket's key, then written out (a full batch is a megabyte of text).
Bytes sealedBody(const PushBatch& items, std::map<std::string, Bytes>& bucketKeys) {
  std::vector<Bytes> keys;
  std::vector<Bytes> texts;
  const auto wipe = qScopeGuard([&] {
    wipeAll(keys);
    wipeAll(texts);
    for (auto& [bucket, key] : bucketKeys) wipeBytes(key);
  });
  keys.reserve(items.size());
  texts.reserve(items.size());
  for (const PushItem* item : items) {
    keys.push_back(bucketKeys.at(item->bucketId));
    texts.push_back(bytesOf(item->json));
  }
  const std::vector<Bytes> boxes = sealSyncBoxes(keys, texts);
  Json ops = Json::array();
  for (std::size_t i = 0; i < items.size(); ++i) {
    ops.push_back(Json{{"bucket_id", items[i]->bucketId}, {"ciphertext", bytesToBase64(boxes[i])}});
  }
  // Written as dump() would, with the ids and Base64 copied whole rather than escaped a character at a time.
  return bytesOf(compactJsonText(Json{{"ops", std::move(ops)}}));
}

}  // namespace

// The batch's request body. Only the buckets' keys are read here; the texts are
// copied, sealed and written on a worker, which keeps the items meanwhile.
QCoro::Task<Bytes> PushSender::body(PushBatch items, std::shared_ptr<const void> keeper) {
  std::map<std::string, Bytes> bucketKeys;
  for (const PushItem* item : items) {
    auto [found, added] = bucketKeys.try_emplace(item->bucketId);
    if (!added) continue;
    std::optional<Bytes> key = base64ToBytes(work_.keys[item->bucketId]);
    if (!key || key->size() != 32) {
      for (auto& [bucket, made] : bucketKeys) wipeBytes(made);
      throw CloudSyncException("decrypt");
    }
    found->second = std::move(*key);
  }
  QCoro::Task<Bytes> sealing =
      onWorker<Bytes>([items = std::move(items), keeper = std::move(keeper), bucketKeys = std::move(bucketKeys)]() mutable {
        return sealedBody(items, bucketKeys);
      });
  co_return co_await std::move(sealing);
}

// The following batch's body is started once, when the batch before it is posted.
void PushSender::prepareFollowing() {
  if (!following_) return;
  PushBatch items = *following_;
  following_ = nullptr;
  QCoro::Task<Bytes> made = body(items, items_);
  prepared_.emplace(Prepared{std::move(items), std::move(made)});
}

// The status of one batch request; its error word is kept for the caller.
QCoro::Task<int> PushSender::post(const PushBatch& items, std::shared_ptr<const void> keeper) {
  std::optional<Bytes> made;
  if (prepared_ && prepared_->items == items) {
    QCoro::Task<Bytes> ahead = std::move(prepared_->body);
    prepared_.reset();
    made = co_await std::move(ahead);
  } else {
    made = co_await body(items, std::move(keeper));
  }
  SyncSendOptions options;
  options.body = std::move(made);
  prepareFollowing();
  const SyncReply reply = co_await work_.client.send(work_.place.server, work_.device, "POST",
                                                     "/v1/books/" + work_.place.bookId + "/ops", work_.place.pin,
                                                     std::move(options));
  // The event loop ran while the request was out: the UI thread's frame starts now.
  work_.stopwatch.restart();
  if (reply.status != 201) lastError_ = syncHttpError(reply);
  co_return reply.status;
}

QCoro::Task<std::optional<std::string>> PushSender::sendSlice(PushBatch items) {
  co_return co_await sendItems(items);
}

// The items are the caller's, which awaits this at once.
QCoro::Task<std::optional<std::string>> PushSender::sendItems(const PushBatch& items) {
  if (work_.args.onSending) {
    std::vector<std::string> keys = distinctQueueKeys(items);
    if (!keys.empty()) co_await work_.args.onSending(std::move(keys));
  }
  if (co_await post(items, items_) == 201) {
    co_await recordAccepted(items);
    co_return std::nullopt;
  }
  if (items.size() == 1) co_return lastError_;
  const auto half = items.begin() + static_cast<std::ptrdiff_t>(items.size() / 2);
  PushBatch firstHalf(items.begin(), half);
  PushBatch secondHalf(half, items.end());
  const std::optional<std::string> first = co_await sendSlice(std::move(firstHalf));
  const std::optional<std::string> later = co_await sendSlice(std::move(secondHalf));
  co_return first ? first : later;
}

// A thousand keys into maps of a whole book's: a frame's slice at a time.
QCoro::Task<void> PushSender::recordAccepted(const PushBatch& items) {
  for (const PushItem* item : items) {
    if (work_.stopwatch.elapsed() > 7) co_await yieldSyncFrame(work_.stopwatch);
    work_.pushed.insert(item->plainKey);
    work_.synced[item->plainKey] = item->digest;
    if (item->plainKey == "catalog/book/name") {
      pushedFace = catalogBookNameFromJson(item->json);
      // The name is the user's record text: the log gets the book's id only.
      qDebug().noquote() << QString::fromStdString("voma sync " + work_.place.bookId + " posted face");
    }
  }
  countAccepted(static_cast<std::int64_t>(items.size()));
  co_await saveGrownPushProgress(work_);
}

QCoro::Task<std::optional<std::string>> PushSender::sendGroups(PushBatch items, std::vector<std::string> keys) {
  if (items.empty()) co_return std::nullopt;
  const std::optional<std::string> error = co_await sendItems(items);
  struct Outcome {
    const PushItem* first = nullptr;
    bool allSent = true;
  };
  std::unordered_map<std::string, Outcome> byKey;
  byKey.reserve(items.size());
  for (const PushItem* item : items) {
    if (work_.stopwatch.elapsed() > 7) co_await yieldSyncFrame(work_.stopwatch);
    const std::optional<std::string> key = syncQueueKeyOf(item->plainKey);
    if (!key) continue;
    Outcome& outcome = byKey[*key];
    if (!outcome.first) outcome.first = item;
    outcome.allSent = outcome.allSent && itemSent(*item);
  }
  for (const std::string& key : keys) {
    if (work_.stopwatch.elapsed() > 7) co_await yieldSyncFrame(work_.stopwatch);
    const auto found = byKey.find(key);
    if (found != byKey.end() && found->second.allSent) finish(key, found->second.first->digest);
  }
  co_return error;
}

QCoro::Task<std::optional<std::string>> PushSender::postOne(const std::string& bucketId, const std::string& text) {
  auto one = std::make_shared<const PushItem>(PushItem{bucketId, "", text, ""});
  const PushBatch batch{one.get()};
  if (co_await post(batch, one) == 201) co_return std::nullopt;
  co_return lastError_;
}

bool PushSender::itemSent(const PushItem& item) const {
  if (item.plainKey.empty() || item.json.empty()) return false;
  if (const auto known = work_.synced.find(item.plainKey); known != work_.synced.end()) {
    return known->second == item.digest;
  }
  return work_.pushed.contains(item.plainKey);
}

void PushSender::finish(const std::string& queueKey, const std::string& itemDigest) {
  done.push_back(queueKey);
  work_.reportDigests[queueKey] = pushReportDigest(work_, queueKey, itemDigest);
}

void PushSender::countAccepted(std::int64_t count) {
  pushedCount += count;
  reportPush();
}

void PushSender::reportPush() const {
  if (work_.args.onPushProgress) work_.args.onPushProgress(pushedCount, total_);
}

}  // namespace voma
