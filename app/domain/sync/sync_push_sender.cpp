#include "domain/sync/sync_push_sender.h"

#include <QDebug>
#include <algorithm>
#include <utility>
#include <unordered_set>

#include "domain/common/json.h"
#include "domain/sync/catalog_sync.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/on_worker.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_plain_rules.h"
#include "domain/sync/sync_round_work_io.h"

namespace voma {
namespace {

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// In the items' order. A batch holds up to a thousand entries' keys: they are
// told apart with a hash set, not by looking through the keys found so far.
std::vector<std::string> distinctQueueKeys(const std::vector<PushItem>& items) {
  std::vector<std::string> keys;
  std::unordered_set<std::string> seen;
  for (const PushItem& item : items) {
    std::optional<std::string> key = syncQueueKeyOf(item.plainKey);
    if (key && seen.insert(*key).second) keys.push_back(std::move(*key));
  }
  return keys;
}

}  // namespace

void PushSender::BatchTexts::add(const PushItem& item) {
  buckets.push_back(item.bucketId);
  texts.push_back(bytesOf(item.json));
  keys.emplace_back(item.bucketId, item.plainKey);
}

// The batch's request body: its texts sealed, then written out on a worker.
QCoro::Task<Bytes> PushSender::body(BatchTexts batch) {
  std::map<std::string, Bytes> bucketKeys;
  std::vector<Bytes> keys;
  for (const std::string& bucketId : batch.buckets) {
    auto [found, added] = bucketKeys.try_emplace(bucketId);
    if (added) {
      std::optional<Bytes> key = base64ToBytes(work_.keys[bucketId]);
      if (!key || key->size() != 32) throw CloudSyncException("decrypt");
      found->second = std::move(*key);
    }
    keys.push_back(found->second);
  }
  QCoro::Task<std::vector<Bytes>> sealing = sealSecretBoxes(std::move(keys), std::move(batch.texts));
  for (auto& [bucket, key] : bucketKeys) wipeBytes(key);
  std::vector<Bytes> boxes = co_await std::move(sealing);
  // A full batch's request text is a megabyte of encoded boxes: written on a worker.
  QCoro::Task<Bytes> writing = onWorker<Bytes>([buckets = std::move(batch.buckets), boxes = std::move(boxes)] {
    Json ops = Json::array();
    for (std::size_t i = 0; i < buckets.size(); ++i) {
      ops.push_back(Json{{"bucket_id", buckets[i]}, {"ciphertext", bytesToBase64(boxes[i])}});
    }
    return bytesOf(Json{{"ops", std::move(ops)}}.dump());
  });
  co_return co_await std::move(writing);
}

bool PushSender::Prepared::madeOf(const std::vector<PushItem>& items) const {
  return std::equal(keys.begin(), keys.end(), items.begin(), items.end(), [](const auto& key, const PushItem& item) {
    return key.first == item.bucketId && key.second == item.plainKey;
  });
}

// The following batch's body is started once, when the batch before it is posted.
void PushSender::prepareFollowing() {
  if (!following_) return;
  BatchTexts batch;
  for (const PushItem* item : *following_) batch.add(*item);
  following_ = nullptr;
  std::vector<std::pair<std::string, std::string>> keys = std::exchange(batch.keys, {});
  prepared_.emplace(Prepared{std::move(keys), body(std::move(batch))});
}

// The status of one batch request; its error word is kept for the caller.
QCoro::Task<int> PushSender::post(const std::vector<PushItem>& items) {
  std::optional<Bytes> made;
  if (prepared_ && prepared_->madeOf(items)) {
    QCoro::Task<Bytes> ahead = std::move(prepared_->body);
    prepared_.reset();
    made = co_await std::move(ahead);
  } else {
    BatchTexts batch;
    for (const PushItem& item : items) batch.add(item);
    made = co_await body(std::move(batch));
  }
  SyncSendOptions options;
  options.body = std::move(made);
  prepareFollowing();
  const SyncReply reply = co_await work_.client.send(work_.place.server, work_.device, "POST",
                                                     "/v1/books/" + work_.place.bookId + "/ops", work_.place.pin,
                                                     std::move(options));
  if (reply.status != 201) lastError_ = syncHttpError(reply);
  co_return reply.status;
}

QCoro::Task<std::optional<std::string>> PushSender::sendSlice(std::vector<PushItem> items) {
  co_return co_await sendItems(items);
}

// The items are the caller's, which awaits this at once: a batch of a thousand
// records is not copied for each step of its way.
QCoro::Task<std::optional<std::string>> PushSender::sendItems(const std::vector<PushItem>& items) {
  if (work_.args.onSending) {
    std::vector<std::string> keys = distinctQueueKeys(items);
    if (!keys.empty()) co_await work_.args.onSending(std::move(keys));
  }
  if (co_await post(items) == 201) {
    co_await recordAccepted(items);
    co_return std::nullopt;
  }
  if (items.size() == 1) co_return lastError_;
  const auto half = items.begin() + static_cast<std::ptrdiff_t>(items.size() / 2);
  std::vector<PushItem> firstHalf(items.begin(), half);
  std::vector<PushItem> secondHalf(half, items.end());
  const std::optional<std::string> first = co_await sendSlice(std::move(firstHalf));
  const std::optional<std::string> later = co_await sendSlice(std::move(secondHalf));
  co_return first ? first : later;
}

QCoro::Task<void> PushSender::recordAccepted(const std::vector<PushItem>& items) {
  for (const PushItem& item : items) {
    work_.pushed.insert(item.plainKey);
    work_.synced[item.plainKey] = item.digest;
    if (item.plainKey == "catalog/book/name") {
      pushedFace = catalogBookNameFromJson(item.json);
      qDebug().noquote() << QString::fromStdString("voma sync " + work_.place.bookId + " posted face " +
                                                   pushedFace.value_or("?"));
    }
  }
  countAccepted(static_cast<std::int64_t>(items.size()));
  co_await saveGrownRoundProgress(work_, true);
}

QCoro::Task<std::optional<std::string>> PushSender::sendGroups(std::vector<PushItem> items,
                                                               std::vector<std::string> keys) {
  if (items.empty()) co_return std::nullopt;
  const std::optional<std::string> error = co_await sendItems(items);
  struct Outcome {
    const PushItem* first = nullptr;
    bool allSent = true;
  };
  std::map<std::string, Outcome> byKey;
  for (const PushItem& item : items) {
    const std::optional<std::string> key = syncQueueKeyOf(item.plainKey);
    if (!key) continue;
    Outcome& outcome = byKey[*key];
    if (!outcome.first) outcome.first = &item;
    outcome.allSent = outcome.allSent && itemSent(item);
  }
  for (const std::string& key : keys) {
    const auto found = byKey.find(key);
    if (found != byKey.end() && found->second.allSent) finish(key, found->second.first->digest);
  }
  co_return error;
}

QCoro::Task<std::optional<std::string>> PushSender::postOne(const std::string& bucketId, const std::string& text) {
  std::vector<PushItem> one;
  one.push_back(PushItem{bucketId, "", text, ""});
  if (co_await post(one) == 201) co_return std::nullopt;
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
