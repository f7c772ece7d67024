/*
 * Puts a book on the server and gives the device that created it the first keys. placeBookOnServer
 * posts the book: a 201 leads to registerFirstBuckets, a 409 to placeExisting, which reads the
 * device list to tell a joined book, an unfinished creation and another's book apart. Registration
 * works on copies of the keys and wraps, and moves them into the round's work and saved state only
 * after a 200. confirmRemoved stands apart and serves a pull that was refused.
 */
#include "domain/sync/sync_round_steps.h"

#include "domain/common/json.h"
#include "domain/crypto/book_crypto.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_round_work_io.h"

namespace voma {
namespace {

struct WantedBucket {
  std::string id;
  std::string type;
};

// With device d1 and accounts a1 and a2 this gives header, acl-d1, a1, a2. The access list is left
// out when its prefixed id is no valid sync id; runSyncRound has checked the account ids.
std::vector<WantedBucket> firstBuckets(const SyncRoundWork& work) {
  std::vector<WantedBucket> wanted{{"header", "header"}};
  const std::string acl = "acl-" + work.device.id;
  if (validSyncId(acl)) wanted.push_back({acl, "acl"});
  for (const Account& account : work.args.accounts) wanted.push_back({account.id, "account"});
  return wanted;
}

SyncSendOptions jsonBody(const Json& body) {
  const std::string text = body.dump();
  return SyncSendOptions{false, Bytes(text.begin(), text.end()), std::nullopt};
}

QCoro::Task<SyncReply> send(SyncRoundWork& work, std::string method, std::string path, SyncSendOptions options = {}) {
  co_return co_await work.client.send(work.place.server, work.device, std::move(method), std::move(path),
                                      work.place.pin, std::move(options));
}

std::string bookPath(const SyncRoundWork& work, const std::string& rest) {
  return "/v1/books/" + work.place.bookId + rest;
}

// Every wanted bucket gets this device's wrap of its key; a key is minted only
// where none is held, so a key other devices may already use is never replaced.
QCoro::Task<bool> wrapWantedKeys(SyncRoundWork& work, const std::vector<WantedBucket>& wanted, BucketKeys& keys,
                                 SelfWraps& wraps) {
  bool changed = false;
  const std::optional<Bytes> own = base64ToBytes(work.device.encPub);
  if (!own) throw CloudSyncException("invalid");
  for (const WantedBucket& bucket : wanted) {
    // Indexing adds an empty entry for an unknown bucket, so a missing key and an empty one are
    // treated alike.
    const bool held = !keys[bucket.id].empty();
    if (held && !wraps[bucket.id].empty()) continue;
    // A held key without a wrap is sealed again unchanged; a wrap without a key is replaced along
    // with a new key.
    std::optional<Bytes> key = held ? base64ToBytes(keys[bucket.id]) : BookCrypto::randomBytes(BookCrypto::kKeySize);
    if (!key) key = BookCrypto::randomBytes(BookCrypto::kKeySize);  // a held text that is no key is no key
    keys[bucket.id] = bytesToBase64(*key);
    wraps[bucket.id] = bytesToBase64(co_await sealTo(*own, *key));
    wipeBytes(*key);
    changed = true;
  }
  co_return changed;
}

// Needs a wrap for every wanted bucket, or wraps.at throws; wrapWantedKeys has filled them all by
// then.
Json registration(const SyncRoundWork& work, const std::vector<WantedBucket>& wanted, const SelfWraps& wraps) {
  Json buckets = Json::array();
  Json grants = Json::array();
  Json wrapped = Json::array();
  for (const WantedBucket& bucket : wanted) {
    buckets.push_back({{"bucket_id", bucket.id}, {"type", bucket.type}});
    grants.push_back({{"bucket_id", bucket.id}, {"cap", "write"}, {"epoch", 1}});
    wrapped.push_back({{"bucket_id", bucket.id}, {"ciphertext", wraps.at(bucket.id)}});
  }
  return Json{{"kind", "human"},           {"sign_pubkey", work.device.signPub}, {"enc_pubkey", work.device.encPub},
              {"book_cap", "admin"},       {"buckets", buckets},                 {"grants", grants},
              {"wrapped_keys", wrapped}};
}

// The first buckets of a book this device created: header, its access list and
// one per account, each with a key and this device's wrap of it.
QCoro::Task<std::optional<SyncReport>> registerFirstBuckets(SyncRoundWork& work) {
  const std::vector<WantedBucket> wanted = firstBuckets(work);
  std::vector<std::string> ids;
  for (const WantedBucket& bucket : wanted) ids.push_back(bucket.id);
  // Copies, so a refused registration leaves the round's keys and saved state as they were, and
  // the next attempt mints again what was missing.
  BucketKeys keys = work.keys;
  SelfWraps wraps = work.wraps;
  const bool wrapped = co_await wrapWantedKeys(work, wanted, keys, wraps);
  // The request is left out only if nothing was wrapped and the state already lists the same
  // buckets.
  if (!wrapped && sameSyncBuckets(work.state.value("buckets", Json()), ids)) co_return std::nullopt;
  const SyncReply reply = co_await send(work, "PUT", bookPath(work, "/devices/" + work.device.id),
                                        jsonBody(registration(work, wanted, wraps)));
  if (reply.status != 200) co_return work.fail(syncHttpError(reply));
  work.keys = std::move(keys);
  work.wraps = std::move(wraps);
  work.state["buckets"] = ids;
  work.state["deks"] = Json(work.keys);
  work.state["wraps"] = Json(work.wraps);
  co_await saveRoundState(work);
  co_return std::nullopt;
}

enum class Placed { created, joined, goOn };

struct Placing {
  std::optional<SyncReport> stop;
  Placed placed = Placed::goOn;
};

// The book is on the server already: joined as a plain device, made here before
// (the only device, an admin, with no header key yet), or not this device's.
QCoro::Task<Placing> placeExisting(SyncRoundWork& work) {
  const std::map<std::string, std::string> devices =
      co_await work.bookKeys.bookDevices(work.client, work.place, work.device);
  // An admin has an extra entry beside its plain id: d1, d1|admin and d2 make d1 an admin and give
  // the plain set d1, d2.
  const bool admin = devices.contains(work.device.id + "|admin");
  std::set<std::string> plain;
  for (const auto& [id, key] : devices) {
    if (id.find('|') == std::string::npos) plain.insert(id);
  }
  const bool listed = plain.contains(work.device.id);
  if (!admin && listed) {
    work.state["joined"] = true;
    co_await saveRoundState(work);
    co_return Placing{std::nullopt, Placed::joined};
  }
  if (!admin) {
    // Neither admin nor listed: without a header key the book counts as another's. With one, this
    // device once had access, so a 404 on its grants means it was removed.
    if (!holdsBucketKey(work, "header")) co_return Placing{work.fail("exists")};
    const SyncReply grants = co_await send(work, "GET", bookPath(work, "/grants"));
    if (grants.status == 404) co_return Placing{work.fail("removed")};
    co_return Placing{};
  }
  // A round whose POST got 201 but whose registration failed kept no header key; the next POST
  // gets 409 and comes here, so registration is tried again.
  if (plain == std::set<std::string>{work.device.id} && !holdsBucketKey(work, "header")) {
    co_return Placing{std::nullopt, Placed::created};
  }
  co_return Placing{};
}

}  // namespace

QCoro::Task<std::optional<SyncReport>> placeBookOnServer(SyncRoundWork& work) {
  // A book not marked joined is posted every round, so 409 is the ordinary answer for one made
  // here earlier.
  if (roundJoined(work)) co_return std::nullopt;
  const Json body{{"book_id", work.place.bookId}, {"protocol", std::string(kSyncProtocol)}, {"kind", "human"},
                  {"sign_pubkey", work.device.signPub}, {"enc_pubkey", work.device.encPub}};
  SyncSendOptions options = jsonBody(body);
  options.createToken = work.args.book.serverKey.value_or("");
  const SyncReply reply = co_await send(work, "POST", "/v1/books", std::move(options));
  Placing placing;
  if (reply.status == 201) {
    placing.placed = Placed::created;
  } else if (reply.status == 409) {
    placing = co_await placeExisting(work);
  } else {
    co_return work.fail(syncHttpError(reply));
  }
  if (placing.stop) co_return placing.stop;
  if (placing.placed == Placed::created) co_return co_await registerFirstBuckets(work);
  co_return std::nullopt;
}

QCoro::Task<bool> confirmRemoved(SyncRoundWork& work) {
  const SyncReply grants = co_await send(work, "GET", bookPath(work, "/grants"));
  if (grants.status == 404) co_return true;
  const std::map<std::string, std::string> devices =
      co_await work.bookKeys.bookDevices(work.client, work.place, work.device);
  // An empty list proves nothing and gives false; a list holding only d2 confirms that d1 is gone.
  co_return !devices.empty() && !devices.contains(work.device.id);
}

}  // namespace voma
