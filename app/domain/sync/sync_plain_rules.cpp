/*
 * Answers yes-or-no and mapping questions about sync keys by looking only at the text of the key,
 * the digests and the flags passed in. No function keeps state.
 */
#include "domain/sync/sync_plain_rules.h"

#include "domain/sync/sync_plain.h"

namespace voma {

// The key is cut at its second colon: "tx:t1:acc-1" gives "tx:t1". In "account:a1" there is no
// second colon, so the cut position is npos and the whole key is kept.
std::optional<std::string> syncQueueKeyOf(std::string_view plainKey) {
  if (plainKey.starts_with("catalog/")) return "catalog";
  if (plainKey == "header" || plainKey == "cover" || plainKey == "acl" || plainKey == "catalog") {
    return std::string(plainKey);
  }
  const std::size_t first = plainKey.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const std::string_view kind = plainKey.substr(0, first);
  if (kind != "account" && kind != "doc" && kind != "tx" && kind != "void") return std::nullopt;
  const std::size_t second = plainKey.find(':', first + 1);
  return std::string(plainKey.substr(0, second));
}

// A known digest decides alone: if the text has changed since, the operation is not stale even
// when its key is in pushed.
bool syncPlainStale(std::string_view plainText, std::string_view plainKey, const std::set<std::string>& pushed,
                    const std::map<std::string, std::string>& synced) {
  if (const auto known = synced.find(std::string(plainKey)); known != synced.end()) {
    return known->second == syncPlainDigest(plainText);
  }
  if (plainKey.starts_with("catalog/")) return false;
  return pushed.contains(std::string(plainKey));
}

bool syncCatalogQueueDone(bool preparedCatalog, std::size_t offeredEntries) {
  return !preparedCatalog && offeredEntries == 0;
}

bool syncSkipsFaceKey(std::string_view queueKey, bool isOwner, bool manager) {
  const bool face = queueKey == "catalog" || queueKey == "header" || queueKey == "cover" || queueKey == "acl" ||
                    queueKey.starts_with("account:");
  return face && !isOwner && !manager;
}

bool syncWritesHeader(std::string_view capability) { return capability == "admin" || capability == "sub-admin"; }

}  // namespace voma
