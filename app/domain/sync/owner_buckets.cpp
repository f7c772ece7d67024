/*
 * Registers this device on the book's server with the buckets it serves. A run loads the device
 * and the stored state, asks the server for the grants, derives the wanted buckets, finds or makes
 * a key and a wrap for each, and sends a registration only when something differs from what was
 * stored. OwnerRun carries the shared state through these steps. New keys, wraps and the bucket
 * list are saved only after the server accepted them, or when nothing had to be sent.
 */
#include "domain/sync/owner_buckets.h"

#include <algorithm>

#include "domain/sync/bucket_key_text.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/granted_keys.h"
#include "domain/sync/on_worker.h"
#include "domain/sync/sync_book_gate.h"
#include "domain/sync/sync_book_requests.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_key_notes.h"

namespace voma {
namespace {

using Word = std::optional<std::string>;

struct WantedBucket {
  std::string id;
  std::string type;
};

// What the grants reply says about this device's buckets.
struct ServerGrants {
  // An epoch is kept for each bucket named in a grant row, a cap only where it is "read" or
  // "write", so a bucket may have the first without the second.
  std::map<std::string, long long> epochs;
  std::map<std::string, std::string> caps;
  std::map<std::string, std::string> wraps;
};

// The reply must be a JSON object, which run checks first. When a bucket is named twice, the later
// row replaces the earlier one.
ServerGrants serverGrantsOf(const Json& reply) {
  ServerGrants grants;
  for (const Json& row : reply.value("grants", Json::array())) {
    if (!row.is_object()) continue;
    const std::string bucket = syncTextOf(row.value("bucket_id", Json()));
    if (bucket.empty()) continue;
    grants.epochs[bucket] = syncWholeOf(row.value("epoch", Json()), 1);
    const std::string cap = syncTextOf(row.value("cap", Json()));
    if (cap == "read" || cap == "write") grants.caps[bucket] = cap;
  }
  for (const Json& row : reply.value("wrapped_keys", Json::array())) {
    if (!row.is_object()) continue;
    const std::string bucket = syncTextOf(row.value("bucket_id", Json()));
    const std::string wrap = syncTextOf(row.value("ciphertext", Json()));
    if (!bucket.empty() && !wrap.empty()) grants.wraps[bucket] = wrap;
  }
  return grants;
}

// With accounts {"acc-1"}, a server cap on "acc-2" and keeps true, the result is header, "acl-"
// plus the device id (if valid), catalog, acc-1, acc-2. The add helper drops repeated ids.
std::vector<WantedBucket> wantedBuckets(const std::vector<std::string>& accountIds, const std::string& me,
                                        bool keeps, const ServerGrants& grants) {
  std::vector<WantedBucket> wanted{{"header", "header"}};
  const auto add = [&](const std::string& id, const std::string& type) {
    const bool seen = std::any_of(wanted.begin(), wanted.end(), [&](const WantedBucket& b) { return b.id == id; });
    if (!seen) wanted.push_back({id, type});
  };
  if (validSyncId("acl-" + me)) add("acl-" + me, "acl");
  if (keeps || grants.caps.count("catalog")) add("catalog", "catalog");
  for (const std::string& id : accountIds) {
    if (validSyncId(id)) add(id, "account");
  }
  // Accounts the server already grants stay listed even when the caller did not name them. The
  // "acc-" prefix keeps the header, catalog and access-list grants from being taken for accounts.
  for (const auto& [id, cap] : grants.caps) {
    const bool given = std::find(accountIds.begin(), accountIds.end(), id) != accountIds.end();
    if (id.rfind("acc-", 0) == 0 && validSyncId(id) && !given) add(id, "account");
  }
  return wanted;
}

std::vector<std::string> idsOf(const std::vector<WantedBucket>& buckets) {
  std::vector<std::string> ids;
  for (const WantedBucket& bucket : buckets) ids.push_back(bucket.id);
  return ids;
}

// A missing or non-object value gives an empty map, so a book without stored keys starts with
// none.
std::map<std::string, std::string> textMapOf(const Json& value) {
  std::map<std::string, std::string> map;
  if (!value.is_object()) return map;
  for (const auto& [key, item] : value.items()) {
    if (item.is_string()) map[key] = item.get<std::string>();
  }
  return map;
}

// ensureNow fills this by position, so the order of the fields must match its brace list.
struct OwnerRun {
  CloudSyncClient& client;
  Book book;
  std::string bookCap;
  std::string memberId;
  SyncDevice device;
  Json state;
  BucketKeys keys;
  SelfWraps wraps;
  ServerGrants grants;
  // Set from the state once the owner in the reply is noted; it decides whether the catalog is
  // wanted unasked and which cap the access-list bucket falls back to.
  bool keeps = true;

  // A large book's state is let go on a worker.
  ~OwnerRun() { releaseOnWorker(std::make_shared<Json>(std::move(state))); }

  // Dereferences the server address and pin; ensureOwnerBuckets has turned away books lacking
  // either.
  SyncBookPlace place() const { return {book.id, *book.serverUrl, *book.tlsPin}; }

  bool hasKey(const std::string& bucket) const {
    const auto it = keys.find(bucket);
    return it != keys.end() && !it->second.empty();
  }

  // Makes, opens or wraps what the bucket lacks; true when that changed anything.
  QCoro::Task<bool> settle(const WantedBucket& bucket) {
    bool changed = false;
    // The server's wrap goes before a fresh key, because a new random key would not match the one
    // wrapped there.
    if (!hasKey(bucket.id)) {
      const auto granted = grants.wraps.find(bucket.id);
      if (granted != grants.wraps.end()) {
        if (const std::optional<Bytes> key = openBucketKeyWrap(device, granted->second)) {
          keys[bucket.id] = bytesToBase64(*key);
        }
        // Kept even when it did not open: the bucket then has a wrap but no key, and the
        // registration sends the same wrap back instead of replacing it.
        wraps[bucket.id] = granted->second;
      } else if (bucket.type != "account" || !grants.caps.count(bucket.id)) {
        // Not reached for an account that has a server cap but no server wrap: no key is made up
        // for it, and unless a wrap is stored, settleAndRegister ends with "need_sync".
        keys[bucket.id] = bytesToBase64(BookCrypto::randomBytes(kBucketKeyBytes));
        // A stored wrap would hold some other key; erasing it makes the next step wrap the new
        // one.
        wraps.erase(bucket.id);
        changed = true;
      }
    }
    // Covers a key made just now as well as a stored key that has no wrap yet.
    if (hasKey(bucket.id) && !wraps.count(bucket.id)) {
      std::optional<Bytes> self = base64ToBytes(device.encPub);
      std::optional<Bytes> key = base64ToBytes(keys[bucket.id]);
      if (!self || !key) throw std::runtime_error("invalid");
      const Bytes wrap = co_await sealTo(std::move(*self), std::move(*key));
      wraps[bucket.id] = bytesToBase64(wrap);
      changed = true;
    }
    co_return changed;
  }

  // The first rule that fits wins: a sub-admin's header is "write" even if the server says "read",
  // then comes the server's own cap, then the access-list rule, then "write".
  std::string capOf(const WantedBucket& bucket) const {
    if (bucket.id == "header" && bookCap == "sub-admin") return "write";
    if (const auto cap = grants.caps.find(bucket.id); cap != grants.caps.end()) return cap->second;
    if (bucket.type == "acl") return keeps ? "write" : "read";
    return "write";
  }

  Json registration(const std::vector<WantedBucket>& buckets) const {
    Json access{{"mode", "inherit"}, {"cap", "write"}, {"all_accounts", bookCap == "admin"},
                {"account_ids", Json::array()}};
    Json body{{"kind", "human"}, {"sign_pubkey", device.signPub}, {"enc_pubkey", device.encPub},
              {"book_cap", bookCap}, {"account_access", access}};
    if (!memberId.empty()) body["member_id"] = memberId;
    Json listed = Json::array();
    Json grantRows = Json::array();
    Json wrapRows = Json::array();
    for (const WantedBucket& bucket : buckets) {
      listed.push_back({{"bucket_id", bucket.id}, {"type", bucket.type}});
      const auto epoch = grants.epochs.find(bucket.id);
      // The epoch the server reported is sent back; a bucket it did not mention starts at 1.
      grantRows.push_back(
          {{"bucket_id", bucket.id}, {"cap", capOf(bucket)}, {"epoch", epoch == grants.epochs.end() ? 1 : epoch->second}});
      // at() throws for a bucket without a wrap, so callers must first check that each has one, as
      // settleAndRegister does.
      wrapRows.push_back({{"bucket_id", bucket.id}, {"ciphertext", wraps.at(bucket.id)}});
    }
    body["buckets"] = listed;
    body["grants"] = grantRows;
    body["wrapped_keys"] = wrapRows;
    return body;
  }

  QCoro::Task<SyncReply> registerBuckets(const std::vector<WantedBucket>& buckets) {
    std::string tail = "/devices/" + device.id;
    SyncBookPlace where = place();
    Json body = registration(buckets);
    co_return co_await sendBookRequest(client, std::move(where), device, kSyncPut, std::move(tail), std::move(body));
  }

  // keys and wraps are worked on outside the state; until they are folded in here, saving the
  // state does not store their changes.
  QCoro::Task<void> save() {
    state["deks"] = keys;
    state["wraps"] = wraps;
    co_await client.secrets().saveBookInPlace(book.id, state);
  }

  QCoro::Task<Word> run(std::vector<std::string> accountIds) {
    device = co_await client.secrets().device();
    state = co_await client.secrets().bookState(book.id);
    keys = textMapOf(state.value("deks", Json()));
    wraps = textMapOf(state.value("wraps", Json()));
    std::string tail = "/grants";
    SyncBookPlace where = place();
    const SyncReply reply = co_await sendBookRequest(client, std::move(where), device, kSyncGet, std::move(tail));
    // A 404 ends the run as a success, with nothing registered or saved.
    if (reply.status == 404) co_return std::nullopt;
    if (reply.status != 200) co_return syncHttpError(reply);
    const Json body = syncReplyJson(reply);
    if (!body.is_object()) co_return std::string("invalid");
    noteGrantEpoch(state, body);
    const Json owner = body.value("owner_device_id", Json());
    // Saved at once, since a failure further on returns without saving and would lose the owner.
    if (syncNoteOwner(state, owner.is_string() ? std::optional(owner.get<std::string>()) : std::nullopt, device.id)) {
      co_await client.secrets().saveBookInPlace(book.id, state);
    }
    keeps = syncKeepsKeys(state);
    grants = serverGrantsOf(body);
    co_return co_await settleAndRegister(wantedBuckets(accountIds, device.id, keeps, grants));
  }

  QCoro::Task<Word> settleAndRegister(std::vector<WantedBucket> wanted) {
    // A copy taken before state["buckets"] is overwritten; it is needed again below to tell
    // whether the catalog is new.
    const Json storedBuckets = state.value("buckets", Json());
    bool changed = !sameSyncBuckets(storedBuckets, idsOf(wanted));
    // Indexing adds an empty cap when the header has none; capOf is unaffected, as it answers a
    // sub-admin's header before looking at the caps.
    if (bookCap == "sub-admin" && grants.caps["header"] != "write") changed = true;
    for (const WantedBucket& bucket : wanted) {
      if (co_await settle(bucket)) changed = true;
    }
    if (std::any_of(wanted.begin(), wanted.end(), [&](const WantedBucket& b) { return !wraps.count(b.id); })) {
      co_return std::string("need_sync");
    }
    // Nothing to tell the server, but keys opened from its wraps and the noted grant epoch still
    // have to be stored.
    if (!changed) {
      co_await save();
      co_return std::nullopt;
    }
    SyncReply reply = co_await registerBuckets(wanted);
    const auto catalog = std::find_if(wanted.begin(), wanted.end(), [](const WantedBucket& b) { return b.id == "catalog"; });
    // A 400 is retried once without the catalog. The list saved below then lacks it, so a later
    // run that wants the catalog sees a difference and registers again.
    if (reply.status == 400 && catalog != wanted.end()) {
      wanted.erase(catalog);
      reply = co_await registerBuckets(wanted);
    }
    if (reply.status != 200) co_return syncHttpError(reply);
    noteGrantEpoch(state, syncReplyJson(reply), true);
    const bool hadCatalog = storedBuckets.is_array() &&
                            std::find(storedBuckets.begin(), storedBuckets.end(), Json("catalog")) != storedBuckets.end();
    const std::vector<std::string> ids = idsOf(wanted);
    // The stored "access" is dropped only when the catalog joins the registered buckets for the
    // first time.
    if (!hadCatalog && std::find(ids.begin(), ids.end(), "catalog") != ids.end()) state.erase("access");
    state["buckets"] = ids;
    co_await save();
    co_return std::nullopt;
  }
};

// Exceptions derived from std::exception become a code word here; others pass through. However the
// run ends, OwnerRun's destructor hands its state to a worker.
QCoro::Task<Word> ensureNow(CloudSyncClient& client, std::vector<std::string> accountIds, Book book,
                            std::string bookCap, std::string memberId) {
  OwnerRun run{client, std::move(book), std::move(bookCap), std::move(memberId), {}, {}, {}, {}, {}};
  std::exception_ptr failure;
  try {
    co_return co_await run.run(std::move(accountIds));
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  co_return syncFailureWord(failure);
}

}  // namespace

QCoro::Task<std::optional<std::string>> ensureOwnerBuckets(CloudSyncClient& client, std::vector<std::string> accountIds,
                                                           Book book, std::string bookCap, std::string memberId) {
  // Checked before the exclusive section is asked for, so a book without a server does not wait
  // its turn.
  if (!book.serverUrl || book.serverUrl->empty() || !book.tlsPin || book.tlsPin->empty()) {
    co_return std::string("missing_server");
  }
  // Copied out first, because book is moved into the job before the id is used.
  std::string bookId = book.id;
  // Named, not temporaries of the co_await: GCC 12 destroys those twice.
  std::function<QCoro::Task<Word>()> job = [&client, accountIds = std::move(accountIds), book = std::move(book),
                                            bookCap = std::move(bookCap), memberId = std::move(memberId)] {
    return ensureNow(client, accountIds, book, bookCap, memberId);
  };
  QCoro::Task<Word> turn = exclusiveBook<Word>(std::move(bookId), std::move(job));
  co_return co_await std::move(turn);
}

}  // namespace voma
