/*
 * Works through the server's pages of key requests and returns each key this device can open,
 * sealed to the device that asked. For each page the order is read, answer, send, then save the
 * cursor, so a page whose sending failed is read again by the next call. RepairRun carries the
 * request path from page to page and changes the caller's state and keys by reference. Those
 * changes can therefore be in memory even when the call ends early, before they are stored.
 */
#include "domain/sync/bucket_key_repair.h"

#include <QDebug>
#include <QUrl>

#include "domain/sync/bucket_key_text.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/granted_keys.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_book_requests.h"
#include "domain/sync/sync_key_notes.h"

namespace voma {
namespace {

constexpr const char* kBucketRequests = "bucket-key-requests";
constexpr const char* kDocRequests = "doc-key-requests";

struct Cursor {
  std::string bucket;
  std::string device;
};

// Keeps a character such as '&' inside an id from splitting the query: "a&b" becomes "a%26b".
std::string escaped(const std::string& text) {
  return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

std::string pageQuery(const Cursor& cursor) {
  return "?after_bucket=" + escaped(cursor.bucket) + "&after_device=" + escaped(cursor.device);
}

// A request as read, when its ids and epoch are usable.
struct KeyRequest {
  std::string deviceId;
  std::string bucketId;
  std::string encPubkey;
  long long epoch = 0;
  std::string source;
};

// Bad ids or an epoch below 1 make the request unusable, which ends the whole call. The key and
// source texts are not judged here; answer() skips the request if they do not serve.
std::optional<KeyRequest> readRequest(const Json& row) {
  if (!row.is_object()) return std::nullopt;
  const Json device = row.value("device_id", Json());
  const Json bucket = row.value("bucket_id", Json());
  if (!device.is_string() || !bucket.is_string()) return std::nullopt;
  KeyRequest request{device.get<std::string>(), bucket.get<std::string>(),
                     syncTextOf(row.value("enc_pubkey", Json())), syncWholeOf(row.value("epoch", Json()), 0),
                     syncTextOf(row.value("source_ciphertext", Json()))};
  if (!validSyncId(request.deviceId) || !validSyncId(request.bucketId) || request.epoch < 1) return std::nullopt;
  return request;
}

struct RepairRun {
  CloudSyncClient& client;
  SyncBookPlace place;
  SyncDevice device;
  const KnownDeviceKeys& known;
  Json& state;
  BucketKeys& keys;
  // Stays changed once fetch falls back, so later pages and the answers use the same path.
  std::string path = kBucketRequests;

  QCoro::Task<SyncReply> fetch(const Cursor& cursor) {
    std::string tail = "/" + path + pageQuery(cursor);
    SyncReply reply = co_await sendBookRequest(client, place, device, kSyncGet, tail);
    // A 404 on the first path leads to a second try on the other with the same cursor, and the
    // protocol mark is removed. A 404 that reaches the caller therefore came from the doc-key
    // path.
    if (reply.status == 404 && path == kBucketRequests) {
      state.erase("accountKeyProtocol");
      path = kDocRequests;
      tail = "/" + path + pageQuery(cursor);
      reply = co_await sendBookRequest(client, place, device, kSyncGet, tail);
    }
    co_return reply;
  }

  // The answer to one request, or nothing when it is skipped.
  QCoro::Task<std::optional<Json>> answer(const KeyRequest& request) {
    // Id and key must match together: a known device asking with a different key is skipped.
    if (!known.count({request.deviceId, request.encPubkey})) {
      qInfo().noquote() << QString::fromStdString("voma sync " + place.bookId + " key request skipped " +
                                                  request.deviceId);
      co_return std::nullopt;
    }
    std::optional<Bytes> key = openBucketKeyWrap(device, request.source);
    std::optional<Bytes> asker = base64ToBytes(request.encPubkey);
    if (!key || !asker || asker->size() != kBucketKeyBytes) co_return std::nullopt;
    // The text must be made before sealTo, which is given the key by move.
    const std::string text = bytesToBase64(*key);
    const auto held = keys.find(request.bucketId);
    // Only replacing a different key resets readBack; a key for a new bucket or the same key again
    // leaves it alone.
    if (held != keys.end() && held->second != text) state["readBack"] = 0;
    keys[request.bucketId] = text;
    state["wraps"][request.bucketId] = request.source;
    const Bytes wrap = co_await sealTo(std::move(*asker), std::move(*key));
    co_return Json{{"device_id", request.deviceId},
                   {"bucket_id", request.bucketId},
                   {"enc_pubkey", request.encPubkey},
                   {"epoch", request.epoch},
                   {"ciphertext", bytesToBase64(wrap)}};
  }

  QCoro::Task<void> save(const Cursor& cursor) {
    state["keyRepairAfterBucket"] = cursor.bucket;
    state["keyRepairAfterDevice"] = cursor.device;
    state["deks"] = keys;
    co_await client.secrets().saveBookInPlace(place.bookId, state);
  }
};

// A missing or non-text part becomes empty, and two empty parts mean starting from the first
// request.
Cursor storedCursor(const Json& state) {
  const auto text = [&](const char* key) {
    const Json value = state.value(key, Json());
    return value.is_string() ? value.get<std::string>() : std::string();
  };
  return Cursor{text("keyRepairAfterBucket"), text("keyRepairAfterDevice")};
}

}  // namespace

QCoro::Task<KeyRepair> repairBookKeys(CloudSyncClient& client, SyncBookPlace place, SyncDevice device,
                                      KnownDeviceKeys known, Json& state, BucketKeys& keys) {
  RepairRun run{client, std::move(place), std::move(device), known, state, keys};
  Cursor cursor = storedCursor(state);
  for (int page = 0; page < kKeyRepairMaxPages; ++page) {
    const SyncReply reply = co_await run.fetch(cursor);
    if (reply.status == 404) co_return KeyRepair{std::nullopt, false};
    if (reply.status != 200) co_return KeyRepair{syncHttpError(reply), true};
    if (run.path == kBucketRequests) state["accountKeyProtocol"] = 2;
    const Json body = syncReplyJson(reply);
    if (!body.is_object() || !body.value("requests", Json()).is_array()) co_return KeyRepair{"invalid", true};
    const Json& requests = body["requests"];
    Json answers = Json::array();
    for (const Json& row : requests) {
      const std::optional<KeyRequest> request = readRequest(row);
      if (!request) co_return KeyRepair{"invalid", true};
      // Moves on before the answer is known, so skipped requests cannot hold up the pages behind
      // them.
      cursor = Cursor{request->bucketId, request->deviceId};
      if (std::optional<Json> answer = co_await run.answer(*request)) answers.push_back(std::move(*answer));
    }
    if (!answers.empty()) {
      std::string tail = "/" + run.path;
      Json keysBody{{"keys", answers}};
      const SyncReply put = co_await sendBookRequest(client, run.place, run.device, kSyncPut, tail, std::move(keysBody));
      // Returns before save, so the stored cursor still points to the start of this page.
      if (put.status != 200) co_return KeyRepair{syncHttpError(put), true};
    }
    // A full page of 128 keeps its cursor and reading goes on. A page of 40 is the last, so the
    // cursor is cleared and the next call starts over, meeting skipped requests again. If the page
    // limit stops the loop instead, the next call continues from the saved cursor.
    const bool full = requests.size() >= static_cast<std::size_t>(kKeyRepairPageSize);
    if (!full) cursor = Cursor{};
    co_await run.save(cursor);
    if (!full) break;
  }
  co_return KeyRepair{std::nullopt, true};
}

}  // namespace voma
