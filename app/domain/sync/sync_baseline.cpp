/*
 * Decides which of a book's local records still differ from what the sync state says the server
 * holds. The saved state is read into a baseline of digests and pushed keys, and the book's
 * present records are then rendered as sync plain and compared with it key by key. The result is a
 * list of keys such as "header" or "tx:7", not the records themselves. The remaining functions
 * pick queued keys whose accounts are gone and list the buckets that have a key.
 */
#include "domain/sync/sync_baseline.h"

#include <algorithm>
#include <functional>

#include "domain/access/book_doc.h"
#include "domain/common/json.h"
#include "domain/common/json_read.h"
#include "domain/common/record_errors.h"
#include "domain/records/account.h"
#include "domain/records/book.h"
#include "domain/records/category.h"
#include "domain/records/tx.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_plain_records.h"

namespace voma {
namespace {

// Missing and null read alike as nullptr. The pointer leads into the state, so it must not outlive
// it.
const Json* fieldOf(const Json& state, const char* key) {
  const auto found = state.find(key);
  return found == state.end() || found->is_null() ? nullptr : &*found;
}

const std::string& textOf(const Json& value, const char* what) {
  if (!value.is_string()) throw RecordTypeError(std::string(what) + " must be text");
  return value.get_ref<const std::string&>();
}

bool knows(const SyncBaseline& baseline, const std::string& plainKey) {
  return baseline.synced.contains(plainKey) || baseline.pushed.contains(plainKey);
}

// A key the baseline never saw is unsynced whatever its record holds, so the
// record's text is made only when every key is known (a fresh book has none).
bool settledEverywhere(const SyncBaseline& baseline, const std::string& prefix, const std::vector<std::string>& accounts,
                       const std::function<Json()>& plainOf) {
  std::vector<std::string> keys;
  // Entry "tx:7" touching accounts a1 and a2 is looked up as "tx:7:a1" and "tx:7:a2"; one
  // unsettled key makes the whole entry unsynced.
  for (const std::string& account : accounts) keys.push_back(prefix + ":" + account);
  if (!std::all_of(keys.begin(), keys.end(), [&](const std::string& key) { return knows(baseline, key); })) {
    return false;
  }
  const Json plain = plainOf();
  return std::all_of(keys.begin(), keys.end(), [&](const std::string& key) { return baseline.settled(key, plain); });
}

}  // namespace

// A state that is not an object gives an empty baseline, against which everything counts as
// unsynced. Inside an object, pullGaps, pushed or synced of the wrong type throws RecordTypeError
// rather than being taken for empty.
SyncBaseline SyncBaseline::fromSyncState(const Json& state) {
  SyncBaseline baseline;
  if (!state.is_object()) return baseline;
  if (const Json* gaps = fieldOf(state, "pullGaps")) {
    if (!gaps->is_object()) throw RecordTypeError("pullGaps must be a map");
    for (const auto& [bucket, held] : gaps->items()) baseline.gapBuckets.insert(bucket);
  }
  // Unlike the other fields, an accountCaps that is not a map is passed over, yet a value in it
  // that is not text still throws.
  if (const Json* caps = fieldOf(state, "accountCaps"); caps && caps->is_object()) {
    std::map<std::string, std::string> copy;
    for (const auto& [bucket, cap] : caps->items()) copy[bucket] = textOf(cap, "accountCaps");
    baseline.accountCaps = std::move(copy);
  }
  if (const Json* pushed = fieldOf(state, "pushed")) {
    if (!pushed->is_array()) throw RecordTypeError("pushed must be a list");
    for (const Json& key : *pushed) baseline.pushed.insert(textForm(key));
  }
  if (const Json* synced = fieldOf(state, "synced")) {
    if (!synced->is_object()) throw RecordTypeError("synced must be a map");
    for (const auto& [key, digest] : synced->items()) baseline.synced[key] = textForm(digest);
  }
  return baseline;
}

bool SyncBaseline::settled(const std::string& plainKey, const Json& plain) const {
  // A recorded digest outranks the pushed mark: a key found in both, whose record has since
  // changed, is unsettled. The pushed mark counts only when there is no digest, and then whatever
  // the record holds.
  if (const auto known = synced.find(plainKey); known != synced.end()) {
    return known->second == syncPlainDigest(syncPlainJson(plain));
  }
  return pushed.contains(plainKey);
}

// Keys come out in a fixed order: header, accounts, transactions, cover, documents, voids, acl,
// catalog.
std::vector<std::string> unsyncedSincePull(const SyncBaseline& baseline, const SyncBookNow& now) {
  std::vector<std::string> keys;
  const Json header = headerSyncPlain(now.book, now.categories, syncHeaderRecords(now.records, now.accounts));
  if (!baseline.settled("header", header)) keys.push_back("header");
  for (const Account& account : now.accounts) {
    const std::string key = "account:" + account.id;
    if (!baseline.settled(key, accountSyncPlain(account, syncAccountRecords(now.records, account.id)))) {
      keys.push_back(key);
    }
  }
  // Against a baseline that knows nothing every entry is unsynced: only its key is made.
  const bool knowsNothing = baseline.synced.empty() && baseline.pushed.empty();
  for (const Tx& tx : now.txs) {
    if (now.txBookId && tx.bookId != *now.txBookId) continue;
    std::string key = "tx:" + tx.id;
    if (knowsNothing || !settledEverywhere(baseline, key, syncTouchedAccounts(tx.accountId, tx.toAccountId),
                                           [&] { return txSyncPlain(tx); })) {
      // The key goes in once and without an account, however many of its per-account keys are
      // unsettled.
      keys.push_back(std::move(key));
    }
  }
  // Until the cover is ready it is left out altogether, so a missing "cover" key does not prove it
  // is settled.
  if (now.coverReady && !baseline.settled("cover", coverSyncPlain(now.coverFileId, now.book.coverAt))) {
    keys.push_back("cover");
  }
  for (const BookDoc& doc : now.docs) {
    if (!doc.id.empty() && !baseline.settled("doc:" + doc.id, docSyncPlain(doc))) keys.push_back("doc:" + doc.id);
  }
  for (const SyncVoid& item : now.voids) {
    if (item.id.empty()) continue;
    const std::string key = "void:" + item.id;
    const auto plainOf = [&] { return txVoidSyncPlain(item.id, item.records); };
    if (!settledEverywhere(baseline, key, syncTouchedAccounts(item.accountId, item.toAccountId), plainOf)) {
      keys.push_back(key);
    }
  }
  if (now.aclPlain && !baseline.settled("acl", *now.aclPlain)) keys.push_back("acl");
  if (now.catalogPlain && !baseline.settled("catalog", *now.catalogPlain)) keys.push_back("catalog");
  return keys;
}

// A void is gone when none of its accounts is handled. With accounts a1 and a2, handling a2 alone
// keeps it; a missing or empty second account cannot keep it.
bool syncVoidGone(const SyncVoid& item, const std::set<std::string>& handledAccountIds) {
  if (handledAccountIds.contains(item.accountId)) return false;
  return !item.toAccountId || item.toAccountId->empty() || !handledAccountIds.contains(*item.toAccountId);
}

// Returns the queue keys to drop, in queue order, and leaves the queue itself untouched. Keys of
// other kinds are never returned.
std::vector<std::string> syncDropGoneAccountKeys(const std::set<std::string>& liveAccountIds,
                                                 const std::vector<std::string>& queueKeys,
                                                 const std::vector<SyncVoid>& voids,
                                                 const std::set<std::string>& handledAccountIds) {
  std::set<std::string> goneVoids;
  for (const SyncVoid& item : voids) {
    if (syncVoidGone(item, handledAccountIds)) goneVoids.insert(item.id);
  }
  std::vector<std::string> dropped;
  for (const std::string& key : queueKeys) {
    // The offsets 8 and 5 are the lengths of "account:" and "void:", so "account:a1" is looked up
    // as "a1". A void key whose void is not in the given list stays queued.
    const bool goneAccount = key.starts_with("account:") && !liveAccountIds.contains(key.substr(8));
    const bool goneVoid = key.starts_with("void:") && goneVoids.contains(key.substr(5));
    if (goneAccount || goneVoid) dropped.push_back(key);
  }
  return dropped;
}

std::set<std::string> syncKeyedBuckets(const Json& state) {
  std::set<std::string> buckets;
  if (!state.is_object()) return buckets;
  const Json* deks = fieldOf(state, "deks");
  if (!deks || !deks->is_object()) return buckets;
  for (const auto& [bucket, key] : deks->items()) {
    // A null or empty key counts as none, so its bucket is not listed.
    if (!key.is_null() && !textForm(key).empty()) buckets.insert(bucket);
  }
  return buckets;
}

}  // namespace voma
