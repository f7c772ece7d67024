/*
 * Turns a device card and a list of bucket rows into the registration a book's server accepts, and
 * asks that server what such a registration may contain. Keys come out of the saved state through
 * heldBucketKeys, are sealed in row order by wrapRowKeys, joined to their rows by position in
 * registrationBody, and sent by putRegistration. The two GET probes give nothing on success and an
 * error word otherwise; discoverAccountProtocol leaves its finding in the state, where
 * accountKeyProtocol2 reads it.
 */
#include "domain/sync/device_registration.h"

#include "domain/sync/bucket_key_text.h"
#include "domain/sync/sync_book_requests.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_key_notes.h"

namespace voma {

bool grantCapOk(const std::string& cap) { return cap == "read" || cap == "write"; }

// Wider than grantCapOk: the two admin caps apply to a book as a whole, while a single bucket
// takes just "read" or "write".
bool bookCapOk(const std::string& bookCap) {
  return bookCap == "read" || bookCap == "write" || bookCap == "admin" || bookCap == "sub-admin";
}

bool holdsKey(const BucketKeys& keys, const std::string& bucketId) {
  const auto found = keys.find(bucketId);
  return found != keys.end() && !found->second.empty();
}

// Parameters are taken by value because the coroutine suspends at sealTo and must not depend on a
// caller's temporaries. One bad row throws, so the caller gets a wrap for each row or none;
// registrationBody relies on the two lists being equally long.
QCoro::Task<std::vector<std::string>> wrapRowKeys(std::vector<TargetRow> rows, BucketKeys keys, std::string encPub) {
  const std::optional<Bytes> recipient = base64ToBytes(encPub);
  if (!recipient || recipient->size() != kBucketKeyBytes) throw CloudSyncException("invalid");
  std::vector<std::string> wraps;
  wraps.reserve(rows.size());
  for (const TargetRow& row : rows) {
    // An id missing from the map becomes an empty text here instead of a lookup error, and the
    // size check below then decides.
    std::optional<Bytes> key = base64ToBytes(keys[row.id]);
    if (!key || key->size() != kBucketKeyBytes) throw CloudSyncException("invalid");
    const Bytes wrap = co_await sealTo(*recipient, std::move(*key));
    wraps.push_back(bytesToBase64(wrap));
  }
  co_return wraps;
}

Json registrationBody(const DeviceCard& card, const std::string& bookCap, const std::string& memberId,
                      Json accountAccess, const std::vector<GrantRow>& pendingDocs,
                      const std::vector<TargetRow>& rows, const std::vector<std::string>& wraps) {
  Json pending = Json::array();
  for (const GrantRow& doc : pendingDocs) pending.push_back({{"bucket_id", doc.id}, {"cap", doc.cap}});
  Json buckets = Json::array();
  Json grants = Json::array();
  Json wrapped = Json::array();
  // Row i supplies entry i of the three arrays, with wraps[i] as its ciphertext. If wraps is
  // shorter than rows, at() throws: with 3 rows and 2 wraps, at i = 2.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    buckets.push_back({{"bucket_id", rows[i].id}, {"type", rows[i].type}});
    grants.push_back({{"bucket_id", rows[i].id}, {"cap", rows[i].cap}, {"epoch", 1}});
    wrapped.push_back({{"bucket_id", rows[i].id}, {"ciphertext", wraps.at(i)}});
  }
  Json body{{"kind", card.kind == "plugin" ? "plugin" : "human"},
            {"sign_pubkey", card.signPublicKey},
            {"enc_pubkey", card.encPublicKey},
            {"book_cap", bookCap},
            {"member_id", memberId},
            {"account_access", std::move(accountAccess)},
            {"pending_docs", std::move(pending)}};
  body["buckets"] = std::move(buckets);
  body["grants"] = std::move(grants);
  body["wrapped_keys"] = std::move(wrapped);
  return body;
}

QCoro::Task<SyncReply> putRegistration(CloudSyncClient& client, SyncBookPlace place, SyncDevice device,
                                       std::string targetId, Json body) {
  std::string tail = "/devices/" + targetId;
  co_return co_await sendBookRequest(client, std::move(place), std::move(device), kSyncPut, std::move(tail),
                                     std::move(body));
}

QCoro::Task<std::optional<std::string>> discoverAccountProtocol(CloudSyncClient& client, SyncBookPlace place,
                                                                SyncDevice device, Json& state) {
  std::string tail = "/grants";
  const SyncReply reply = co_await sendBookRequest(client, std::move(place), std::move(device), kSyncGet, std::move(tail));
  if (reply.status != 200) co_return syncHttpError(reply);
  const Json body = syncReplyJson(reply);
  const bool managed = body.is_object() && body.value("account_key_protocol", Json()) == Json(2);
  // Reached only after a 200, so a refused request keeps the value noted earlier. A body that is
  // no object, or whose field is not the number 2, records 0.
  state["accountKeyProtocol"] = managed ? 2 : 0;
  co_return std::nullopt;
}

QCoro::Task<std::optional<std::string>> checkPendingDocSupport(CloudSyncClient& client, SyncBookPlace place,
                                                               SyncDevice device) {
  std::string tail = "/doc-key-requests";
  const SyncReply reply = co_await sendBookRequest(client, std::move(place), std::move(device), kSyncGet, std::move(tail));
  if (reply.status == 200) co_return std::nullopt;
  if (reply.status == 404) co_return std::string("need_sync");
  co_return syncHttpError(reply);
}

// Compares with the number 2, so a state without the entry, or with the text "2", counts as not
// managed.
bool accountKeyProtocol2(const Json& state) { return state.value("accountKeyProtocol", Json()) == Json(2); }

BucketKeys heldBucketKeys(const Json& state) {
  BucketKeys keys;
  const Json deks = state.value("deks", Json::object());
  if (!deks.is_object()) return keys;
  for (const auto& [id, value] : deks.items()) {
    if (value.is_string()) keys[id] = value.get<std::string>();
  }
  return keys;
}

}  // namespace voma
