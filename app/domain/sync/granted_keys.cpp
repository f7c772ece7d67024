/*
 * Merges the server's grants reply into the keys this device holds. Caps, owner and account notes
 * are read first; then each usable wrap goes through takeWrap, which opens it with the device's
 * seed and records whether the key is new or changed. State, keys and wraps are updated in memory,
 * and saving them is left to the caller.
 */
#include "domain/sync/granted_keys.h"

#include "domain/sync/bucket_key_text.h"
#include "domain/sync/sync_box.h"
#include "domain/sync/sync_key_notes.h"

namespace voma {
namespace {

// A later valid row for the same bucket replaces the earlier cap; a row with another cap word
// changes nothing.
std::map<std::string, std::string> capsOf(const Json& reply) {
  std::map<std::string, std::string> caps;
  const Json grants = reply.value("grants", Json());
  if (!grants.is_array()) return caps;
  for (const Json& row : grants) {
    if (!row.is_object()) continue;
    const std::string bucket = syncTextOf(row.value("bucket_id", Json()));
    const std::string cap = syncTextOf(row.value("cap", Json()));
    if (!bucket.empty() && (cap == "read" || cap == "write")) caps[bucket] = cap;
  }
  return caps;
}

void takeWrap(const std::string& bucket, const std::string& wrap, const SyncDevice& device, GrantMerge& merge,
              BucketKeys& keys, SelfWraps& wraps) {
  const auto heldWrap = wraps.find(bucket);
  const auto heldKey = keys.find(bucket);
  const bool hasKey = heldKey != keys.end() && !heldKey->second.empty();
  // Opening is skipped only if the wrap is unchanged and its key is still held; a lost key is
  // recovered from the same wrap.
  if (heldWrap != wraps.end() && heldWrap->second == wrap && hasKey) return;
  const std::optional<Bytes> key = openBucketKeyWrap(device, wrap);
  // Returns before the wrap is noted, so one that does not open is tried again with the next reply
  // and the old key stays.
  if (!key) return;
  wraps[bucket] = wrap;
  const std::string text = bytesToBase64(*key);
  if (!hasKey) {
    // A bucket without a key counts as added, a different key sets moved, and a new wrap around
    // the same key sets neither.
    merge.added.insert(bucket);
  } else if (heldKey->second != text) {
    merge.moved = true;
  }
  keys[bucket] = text;
}

}  // namespace

std::optional<Bytes> openBucketKeyWrap(const SyncDevice& device, const std::string& wrapBase64) {
  if (wrapBase64.empty()) return std::nullopt;
  const std::optional<Bytes> wrap = base64ToBytes(wrapBase64);
  if (!wrap) return std::nullopt;
  std::optional<Bytes> key = openSyncWrap(device.encSeed, *wrap);
  if (!key || key->size() != kBucketKeyBytes) return std::nullopt;
  return key;
}

GrantMerge mergeGrantsReply(const Json& reply, const SyncDevice& device, bool dropUngrantedAccounts, Json& state,
                            BucketKeys& keys, SelfWraps& wraps) {
  GrantMerge merge;
  noteAccountVersions(state, reply);
  if (const auto accountCaps = accountCapsFromReply(reply)) state["accountCaps"] = *accountCaps;
  const std::string owner = syncTextOf(reply.value("owner_device_id", Json()));
  if (reply.value("owner_device_id", Json()).is_string() && !owner.empty()) merge.owner = owner;
  merge.caps = capsOf(reply);
  const Json wrapped = reply.value("wrapped_keys", Json());
  if (!wrapped.is_array()) return merge;
  // From here granted is set, even if empty, which tells a reply with a wrap list from one
  // without.
  merge.granted.emplace();
  for (const Json& row : wrapped) {
    if (!row.is_object()) continue;
    const std::string bucket = syncTextOf(row.value("bucket_id", Json()));
    const std::string wrap = syncTextOf(row.value("ciphertext", Json()));
    if (bucket.empty() || wrap.empty()) continue;
    merge.granted->insert(bucket);
    takeWrap(bucket, wrap, device, merge, keys, wraps);
  }
  // An empty list drops nothing. With acc-1, acc-2 and doc-9 held and only acc-1 granted, acc-2
  // goes and doc-9 stays.
  if (dropUngrantedAccounts && !merge.granted->empty()) {
    std::erase_if(keys, [&](const auto& entry) {
      return entry.first.rfind("acc-", 0) == 0 && !merge.granted->count(entry.first);
    });
  }
  return merge;
}

}  // namespace voma
