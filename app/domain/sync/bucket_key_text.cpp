/*
 * Turns bucket keys into the Base64 text of a "catalog_keys" record and back. Reading judges each
 * entry on its own, so a bad one is dropped and the rest are still returned.
 */
#include "domain/sync/bucket_key_text.h"

#include "domain/common/base64.h"
#include "domain/common/json.h"
#include "domain/common/wire_id.h"

namespace voma {

std::optional<std::string> bucketKeyFromBase64(std::string_view text) {
  auto bytes = base64Decode(text);
  // The length is checked after decoding, so well-formed Base64 of 31 or 33 bytes is refused too.
  if (!bytes || bytes->size() != kBucketKeyBytes) return std::nullopt;
  return bytes;
}

Json catalogKeysSyncPlain(const std::map<std::string, std::string>& keyBytesByBucket) {
  Json keys = Json::object();
  for (const auto& [bucket, bytes] : keyBytesByBucket) keys[bucket] = base64Encode(bytes);
  Json plain = Json::object();
  plain["kind"] = "catalog_keys";
  plain["keys"] = std::move(keys);
  return plain;
}

std::map<std::string, std::string> catalogKeysFromPlain(const Json& plain) {
  std::map<std::string, std::string> keys;
  if (!plain.is_object()) return keys;
  const auto found = plain.find("keys");
  if (found == plain.end() || !found->is_object()) return keys;
  for (const auto& [bucket, text] : found->items()) {
    // The string check has to come before get_ref below, which throws on any other JSON type.
    if (!(bucket.starts_with("acl-") || bucket.starts_with("acc-")) || !isWireId(bucket) || !text.is_string()) continue;
    if (auto bytes = bucketKeyFromBase64(text.get_ref<const std::string&>())) keys[bucket] = std::move(*bytes);
  }
  return keys;
}

}  // namespace voma
