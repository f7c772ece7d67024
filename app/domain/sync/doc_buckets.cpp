/*
 * Gives documents their own buckets on the server and later seals them, keeping the outcome in the
 * book's state under "deks", "doc_grants", "doc_buckets" and "doc_sealed". Placing works on state
 * and keys handed in by a round that already holds the book's section; sealing takes that section
 * itself and loads the state inside it. For a new bucket, the listed devices are filtered by
 * trustedKeys, docGrantRows decides who gets which cap, and docGrantBody wraps the key. Both paths
 * save once, after their loop, and only if something changed.
 */
#include "domain/sync/doc_buckets.h"

#include <algorithm>

#include "domain/sync/bucket_key_text.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/device_registration.h"
#include "domain/sync/sync_book_gate.h"
#include "domain/sync/sync_book_requests.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_key_notes.h"

namespace voma {
namespace {

using Word = std::optional<std::string>;

// "|" separates an id from its "admin" mark in the device list, so an id containing it could not
// be told from a marked entry.
bool usableDeviceId(const std::string& id) { return !id.empty() && id.find('|') == std::string::npos; }

std::vector<std::string> textList(const Json& value) {
  std::vector<std::string> texts;
  if (!value.is_array()) return texts;
  for (const Json& item : value) {
    if (item.is_string()) texts.push_back(item.get<std::string>());
  }
  return texts;
}

bool listed(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// Reads back what rowsJson wrote. Ids and caps are passed on unchecked; docGrantRows drops the
// unusable ones.
std::vector<DocDeviceGrant> recordedRows(const Json& docGrants, const std::string& docId) {
  std::vector<DocDeviceGrant> rows;
  const Json list = docGrants.value(docId, Json::array());
  if (!list.is_array()) return rows;
  for (const Json& row : list) {
    if (row.is_object()) rows.push_back({syncTextOf(row.value("device_id", Json())), syncTextOf(row.value("cap", Json()))});
  }
  return rows;
}

Json rowsJson(const std::vector<DocDeviceGrant>& rows) {
  Json list = Json::array();
  for (const DocDeviceGrant& row : rows) list.push_back({{"device_id", row.deviceId}, {"cap", row.cap}});
  return list;
}

// The devices a key may be wrapped to: this device, and the listed devices whose
// key is that of a card held for the book. "<id>|admin" marks an admin.
std::map<std::string, std::string> trustedKeys(const std::map<std::string, std::string>& listed,
                                               const KnownDeviceKeys& known, const SyncDevice& device) {
  // This device's key comes from its own record, and a listed entry under its id is skipped, so
  // the list cannot replace it. For the others, id and key must match a held card together: if the
  // card says (d2, K1) and the list says (d2, K2), d2 gets no wrap.
  std::map<std::string, std::string> keys{{device.id, device.encPub}};
  for (const auto& [entry, key] : listed) {
    const std::string id = entry.substr(0, entry.find('|'));
    if (id != device.id && known.count({id, key})) keys[entry] = key;
  }
  return keys;
}

// The client, lister, state and keys are references and must outlive the run; state and keys are
// the caller's working copies, changed in place.
struct PlaceRun {
  CloudSyncClient& client;
  SyncBookKeys& lister;
  SyncBookPlace place;
  SyncDevice device;
  DocBucketPlan plan;
  KnownDeviceKeys known;
  Json& state;
  BucketKeys& keys;

  QCoro::Task<Word> run() {
    Json docGrants = state.value("doc_grants", Json::object());
    if (!docGrants.is_object()) docGrants = Json::object();
    std::vector<std::string> placed = textList(state.value("doc_buckets", Json()));
    bool any = false;
    for (const BookDoc& doc : plan.docs) {
      if (!validSyncId(doc.id) || listed(placed, doc.id)) continue;
      const std::map<std::string, std::string> listedDevices = co_await lister.bookDevices(client, place, device);
      const std::map<std::string, std::string> wrapTo = trustedKeys(listedDevices, known, device);
      // The stored owner counts only while the book still lists that device. Otherwise the first
      // admin entry stands in, which is the lowest in the map's order.
      std::optional<std::string> owner;
      const Json stored = state.value("owner", Json());
      if (stored.is_string() && listedDevices.count(stored.get<std::string>())) owner = stored.get<std::string>();
      std::vector<std::string> extra;
      for (const auto& [entry, key] : listedDevices) {
        if (!entry.ends_with("|admin")) continue;
        // Cuts the six characters of "|admin": "d2|admin" gives "d2".
        extra.push_back(entry.substr(0, entry.size() - 6));
      }
      if (!owner && !extra.empty()) owner = extra.front();
      // Participants are added only if their key passed trustedKeys. Admins and the owner are not
      // filtered here; docGrantBody leaves them out of the request if wrapTo has no key for them.
      for (const std::string& id : plan.docDevices[doc.id]) {
        if (wrapTo.count(id)) extra.push_back(id);
      }
      // A key already held for the document is used again. Only a key made here is taken back when
      // the server refuses or reports 409; a held one stays.
      const bool fresh = !holdsKey(keys, doc.id);
      if (fresh) keys[doc.id] = bytesToBase64(BookCrypto::randomBytes(kBucketKeyBytes));
      const std::vector<DocDeviceGrant> rows = docGrantRows(extra, recordedRows(docGrants, doc.id), owner, device.id);
      // The request asks "write" for each device, while docGrants records the rows with the caps
      // docGrantRows gave them.
      std::vector<DocDeviceGrant> writing = rows;
      for (DocDeviceGrant& row : writing) row.cap = "write";
      Json body = co_await docGrantBody(doc.id, keys[doc.id], std::move(writing), wrapTo);
      Json members = Json::array();
      for (const std::string& member : plan.docMembers[doc.id]) members.push_back({{"member_id", member}, {"cap", "write"}});
      body["member_grants"] = std::move(members);
      std::string tail = "/buckets";
      const SyncReply reply = co_await sendBookRequest(client, place, device, kSyncPost, std::move(tail), std::move(body));
      if (reply.status != 200 && reply.status != 409) {
        if (fresh) keys.erase(doc.id);
        co_return syncHttpError(reply);
      }
      if (reply.status == 200) docGrants[doc.id] = rowsJson(rows);
      // Another device's bucket: its key reaches this device through the grants.
      if (reply.status == 409 && fresh) keys.erase(doc.id);
      // Noted after a 409 as well, so later rounds do not try to create a bucket that exists. It
      // also skips a second entry with the same id in this plan.
      placed.push_back(doc.id);
      any = true;
    }
    // The state is changed only here, after the whole loop, so a refusal above returns with it
    // untouched.
    if (any) {
      state["deks"] = keys;
      state["doc_grants"] = std::move(docGrants);
      state["doc_buckets"] = placed;
      co_await client.secrets().saveBookInPlace(place.bookId, state);
    }
    co_return std::nullopt;
  }
};

bool waitsToSeal(const BookDoc& doc) {
  return doc.status == BookDocStatus::pending || doc.status == BookDocStatus::returned || !doc.filesReady;
}

// Loads the whole book state, changes parts of it and saves it back, with network waits in
// between. It must therefore run inside the book's exclusive section, as sealSettledDocs arranges,
// or another writer's changes in that time could be lost.
QCoro::Task<DocSealResult> narrowClosedDocs(CloudSyncClient& client, SyncBookPlace place, std::vector<BookDoc> docs) {
  const SyncDevice device = co_await client.secrets().device();
  Json state = co_await client.secrets().bookState(place.bookId);
  std::vector<std::string> sealed = textList(state.value("doc_sealed", Json()));
  Json docGrants = state.value("doc_grants", Json::object());
  if (!docGrants.is_object()) docGrants = Json::object();
  bool any = false;
  for (const BookDoc& doc : docs) {
    if (waitsToSeal(doc) || listed(sealed, doc.id) || !validSyncId(doc.id)) continue;
    std::string tail = "/buckets/" + doc.id + "/seal";
    // The body is the two bytes "{}".
    Json body = Json::object();
    const SyncReply reply = co_await sendBookRequest(client, place, device, kSyncPost, std::move(tail), std::move(body));
    // The document stays out of "doc_sealed", which is what makes a later round ask again.
    if (reply.status == 403 || reply.status == 404) continue;
    if (reply.status != 200) co_return DocSealResult{syncHttpError(reply), doc.id};
    // Only documents with recorded grants are narrowed. The row count stays the same: a row
    // without a text id is kept with an empty one, which docGrantRows later ignores.
    if (docGrants.contains(doc.id) && docGrants[doc.id].is_array()) {
      Json narrowed = Json::array();
      for (const Json& row : docGrants[doc.id]) {
        const Json id = row.is_object() ? row.value("device_id", Json("")) : Json("");
        narrowed.push_back({{"device_id", id.is_string() ? id : Json("")}, {"cap", "read"}});
      }
      docGrants[doc.id] = std::move(narrowed);
    }
    sealed.push_back(doc.id);
    any = true;
  }
  if (any) {
    state["doc_grants"] = std::move(docGrants);
    state["doc_sealed"] = sealed;
    co_await client.secrets().saveBookInPlace(place.bookId, state);
  }
  co_return DocSealResult{};
}

// Turns an exception into a failure word, without a document id because the failing step is not
// known here. A refusal by the server does carry the id.
QCoro::Task<DocSealResult> sealNow(CloudSyncClient& client, SyncBookPlace place, std::vector<BookDoc> docs) {
  std::exception_ptr failure;
  try {
    co_return co_await narrowClosedDocs(client, std::move(place), std::move(docs));
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  co_return DocSealResult{syncFailureWord(failure), std::nullopt};
}

}  // namespace

// Order decides the result. Recorded A read and B write, extra A and C, this device B, owner A:
// extra leaves A at "read" and appends C, then the owner step raises A, giving A, B, C with
// "write". If A were not the owner, it would stay at "read".
std::vector<DocDeviceGrant> docGrantRows(const std::vector<std::string>& extra,
                                         const std::vector<DocDeviceGrant>& recorded,
                                         const std::optional<std::string>& owner, const std::string& me) {
  std::vector<DocDeviceGrant> rows;
  const auto put = [&rows](const std::string& id, const std::string& cap, bool replace) {
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const DocDeviceGrant& row) { return row.deviceId == id; });
    if (found == rows.end()) {
      rows.push_back({id, cap});
    } else if (replace) {
      found->cap = cap;
    }
  };
  for (const DocDeviceGrant& row : recorded) {
    if (usableDeviceId(row.deviceId) && (row.cap == "read" || row.cap == "write")) put(row.deviceId, row.cap, true);
  }
  for (const std::string& id : extra) {
    if (usableDeviceId(id)) put(id, "write", false);
  }
  if (usableDeviceId(me)) put(me, "write", true);
  if (owner && usableDeviceId(*owner)) put(*owner, "write", true);
  return rows;
}

// A grant and its wrap are added together, so no device is granted a bucket without receiving its
// key. Rows A, B, C with public keys for A and C yield two grants and two wraps. An undecodable
// public key skips its row, but a bad bucket key throws, since no row could use it.
QCoro::Task<Json> docGrantBody(std::string bucketId, std::string keyBase64, std::vector<DocDeviceGrant> rows,
                               std::map<std::string, std::string> keys) {
  const std::optional<Bytes> key = base64ToBytes(keyBase64);
  if (!key || key->size() != kBucketKeyBytes) throw CloudSyncException("invalid");
  Json grants = Json::array();
  Json wraps = Json::array();
  for (const DocDeviceGrant& row : rows) {
    const auto publicKey = keys.find(row.deviceId);
    if (publicKey == keys.end()) continue;
    const std::optional<Bytes> recipient = base64ToBytes(publicKey->second);
    if (!recipient) continue;
    const Bytes wrap = co_await sealTo(*recipient, *key);
    wraps.push_back({{"device_id", row.deviceId}, {"ciphertext", bytesToBase64(wrap)}});
    grants.push_back({{"device_id", row.deviceId}, {"cap", row.cap}});
  }
  Json body{{"bucket_id", bucketId}, {"grants", std::move(grants)}};
  body["wrapped_keys"] = std::move(wraps);
  co_return body;
}

QCoro::Task<std::optional<std::string>> placeDocumentBuckets(CloudSyncClient& client, SyncBookKeys& lister,
                                                             SyncBookPlace place, SyncDevice device, DocBucketPlan plan,
                                                             KnownDeviceKeys known, Json& state, BucketKeys& keys) {
  PlaceRun run{client, lister, std::move(place), std::move(device), std::move(plan), std::move(known), state, keys};
  co_return co_await run.run();
}

QCoro::Task<DocSealResult> sealSettledDocs(CloudSyncClient& client, Book book, std::vector<BookDoc> docs,
                                           std::set<std::string> skipped) {
  if (!book.serverUrl || book.serverUrl->empty() || !book.tlsPin || book.tlsPin->empty()) {
    co_return DocSealResult{std::string("missing_server"), std::nullopt};
  }
  if (!validSyncId(book.id)) co_return DocSealResult{std::string("invalid_book"), std::nullopt};
  std::erase_if(docs, [&](const BookDoc& doc) { return skipped.count(doc.id) > 0; });
  SyncBookPlace place{book.id, *book.serverUrl, *book.tlsPin};
  std::string bookId = book.id;
  // The lambda is no coroutine itself: it hands copies of place and docs to sealNow, whose frame
  // keeps them across suspensions. The client is held by reference and must live until the awaited
  // turn ends.
  std::function<QCoro::Task<DocSealResult>()> job = [&client, place, docs = std::move(docs)] {
    return sealNow(client, place, docs);
  };
  QCoro::Task<DocSealResult> turn = exclusiveBook<DocSealResult>(std::move(bookId), std::move(job));
  co_return co_await std::move(turn);
}

}  // namespace voma
