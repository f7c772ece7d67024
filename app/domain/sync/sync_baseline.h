#pragma once
// What a book's sync state says was last pushed or pulled, and which of the
// book's records differ from it now. The records are built exactly as the push
// builds them, so a digest here equals the digest of what would be sent.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/common/json_fwd.h"
#include "domain/sync/sync_outbox_items.h"

namespace voma {

struct Account;
struct Book;
struct BookDoc;
struct Category;
struct Tx;

struct SyncBaseline {
  std::optional<std::map<std::string, std::string>> accountCaps;  // bucket id → "read" or "write"
  std::set<std::string> gapBuckets;  // buckets with held-back operations
  std::set<std::string> pushed;      // plain keys
  std::map<std::string, std::string> synced;  // plain key → digest

  // Read from a book's sync state object; a "pullGaps", "pushed" or "synced" of
  // another type, or a pair that is not text, fails with a type error.
  static SyncBaseline fromSyncState(const Json& state);

  // Whether the record's canonical text is what was last synced under the key,
  // or, with no digest known, the key was pushed.
  bool settled(const std::string& plainKey, const Json& plain) const;
};

struct SyncBookNow {
  const Book& book;
  const std::vector<Account>& accounts;
  const std::vector<Category>& categories;
  const std::vector<OpRecord>& records;
  const std::vector<Tx>& txs;
  const std::vector<BookDoc>& docs;
  const std::vector<SyncVoid>& voids;
  std::optional<std::string> coverFileId;
  bool coverReady = false;  // the cover may be announced
  const Json* aclPlain = nullptr;      // none: this device does not push its access list
  const Json* catalogPlain = nullptr;  // none: this device does not push the catalog
  // With it, `txs` may hold other books' entries too and only this book's count,
  // so that a large list is read where it is instead of copied.
  const std::string* txBookId = nullptr;
};

// The queue keys of the records that differ from the baseline, in push order.
std::vector<std::string> unsyncedSincePull(const SyncBaseline& baseline, const SyncBookNow& now);

// The queue keys to drop once accounts are gone: "account:" keys of accounts no
// longer live, and "void:" keys of voids none of whose accounts this device
// still handles.
std::vector<std::string> syncDropGoneAccountKeys(const std::set<std::string>& liveAccountIds,
                                                 const std::vector<std::string>& queueKeys,
                                                 const std::vector<SyncVoid>& voids,
                                                 const std::set<std::string>& handledAccountIds);
// The voids whose keys syncDropGoneAccountKeys drops.
bool syncVoidGone(const SyncVoid& item, const std::set<std::string>& handledAccountIds);

// The buckets for which the sync state's "deks" hold a non-empty key.
std::set<std::string> syncKeyedBuckets(const Json& state);

}  // namespace voma
