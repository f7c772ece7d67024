#pragma once
// Bucket keys as they travel in text: standard Base64 of exactly 32 bytes. A
// value of any other form is refused wherever a key is read, since a wrong key
// stored for a bucket would make every later record of it unreadable.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "domain/common/json_fwd.h"

namespace voma {

inline constexpr std::size_t kBucketKeyBytes = 32;

// The 32 key bytes, or none for any other text.
std::optional<std::string> bucketKeyFromBase64(std::string_view text);

// The "catalog_keys" record: bucket id → Base64 key, sorted by bucket id.
Json catalogKeysSyncPlain(const std::map<std::string, std::string>& keyBytesByBucket);

// The keys a pulled "catalog_keys" record may hand over: those of access-list
// ("acl-") and account ("acc-") buckets with a valid bucket id and a valid key.
std::map<std::string, std::string> catalogKeysFromPlain(const Json& plain);

}  // namespace voma
