#pragma once
// Taking in the bucket keys the server holds wrapped to this device.
#include "domain/sync/sync_book_keys.h"

namespace voma {

// Merges a grants reply (a JSON object) into the held keys and self wraps: wraps
// that open to a 32-byte key are kept, a new key is "added", a different one
// "moved". Notes the account-policy versions and account caps in the state. With
// dropUngrantedAccounts and at least one wrap listed, account keys ("acc-") the
// reply no longer lists are forgotten. Saves nothing.
GrantMerge mergeGrantsReply(const Json& reply, const SyncDevice& device, bool dropUngrantedAccounts, Json& state,
                            BucketKeys& keys, SelfWraps& wraps);

// The bucket key a wrap to this device holds: 32 bytes, or nothing.
std::optional<Bytes> openBucketKeyWrap(const SyncDevice& device, const std::string& wrapBase64);

}  // namespace voma
