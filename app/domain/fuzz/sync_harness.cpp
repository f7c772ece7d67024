// Sync records read from a peer or from the book's sync state: the canonical
// text must read back to itself, and the readers of pulled and stored sync data
// must refuse bad input without crashing.
#include <string>

#include "domain/common/json_parse.h"
#include "domain/fuzz/round_trip.h"
#include "domain/sync/bucket_key_text.h"
#include "domain/sync/canonical_json.h"
#include "domain/sync/catalog_sync.h"
#include "domain/sync/owner_roster.h"
#include "domain/sync/sync_baseline.h"
#include "domain/sync/sync_facts_text.h"
#include "domain/sync/sync_outbox_items.h"
#include "domain/sync/sync_plain.h"

namespace voma::fuzz {
namespace {

// Equal as trees and in every node's type (Json's == takes 1 and 1u and 1.0 as one).
bool sameTree(const Json& a, const Json& b) {
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_object()) {
    for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
      if (left.key() != right.key() || !sameTree(left.value(), right.value())) return false;
    }
    return true;
  }
  if (a.is_array()) {
    for (std::size_t at = 0; at < a.size(); ++at) {
      if (!sameTree(a[at], b[at])) return false;
    }
    return true;
  }
  return a.dump() == b.dump();
}

bool sameFacts(const SyncBookFacts& a, const SyncBookFacts& b) {
  return a.joined == b.joined && a.awaitingJoin == b.awaitingJoin && a.catalogSeen == b.catalogSeen &&
         a.keeper == b.keeper && a.keeperNew == b.keeperNew && a.keyedBuckets == b.keyedBuckets &&
         a.baseline.accountCaps == b.baseline.accountCaps && a.baseline.gapBuckets == b.baseline.gapBuckets &&
         a.baseline.pushed == b.baseline.pushed && a.baseline.synced == b.baseline.synced;
}

// A round's facts read from a state's text are what its tree gives, whenever that reading answers.
void checkFactsFromText(std::string_view harness, std::string_view input, const Json& json) {
  const std::optional<SyncBookFacts> read = syncBookFactsOfPlainText(input);
  if (!read) return;
  if (json.is_discarded()) broken(harness, "facts read from a text the tree parser refuses");
  try {
    if (!sameFacts(*read, syncBookFactsOfState(json.is_object() ? json : Json::object()))) {
      broken(harness, "facts read from the text differ from the tree's: " + std::string(input.substr(0, 200)));
    }
  } catch (const std::exception&) {
    broken(harness, "facts read from a text whose tree they fail on: " + std::string(input.substr(0, 200)));
  }
}

}  // namespace

void fuzzSync(std::string_view input) {
  constexpr std::string_view kName = "sync";
  (void)catalogBookNameFromJson(input);
  const Json json = parseInput(input);
  // Pulled replies and records are read by simdjson into the tree parser's tree.
  const Json fast = parseJsonText(input);
  if (fast.is_discarded() != json.is_discarded() || (!json.is_discarded() && !sameTree(fast, json))) {
    broken(kName, "the simdjson reading differs from the tree parser's: " + std::string(input.substr(0, 200)));
  }
  checkFactsFromText(kName, input, json);
  if (json.is_discarded()) return;

  const std::string canonical = canonicalJson(json);
  const Json again = Json::parse(canonical, nullptr, false);
  if (again.is_discarded() || canonicalJson(again) != canonical) {
    broken(kName, "canonical text does not read back to itself: " + canonical);
  }
  const std::string plain = syncPlainJson(json);
  if (plain.size() > kSyncPlainMaxBytes && json.is_object() && json.contains("records") && json["records"].is_array() &&
      !json["records"].empty()) {
    Json bare = json;
    bare["records"] = Json::array();
    if (plain != canonicalJson(bare)) broken(kName, "an over-long record kept change records");
  }

  for (const CatalogEntry& entry : catalogSyncEntries(json)) {
    if (!entry.key.starts_with("catalog/")) broken(kName, "catalog entry key without its prefix: " + entry.key);
  }
  (void)ownerRosterEntries(json);
  (void)catalogKeysFromPlain(json);
  (void)syncKeyedBuckets(json);
  try {
    (void)SyncBaseline::fromSyncState(json);
  } catch (const std::exception&) {
  }
  (void)outboxItemsFromJson<SyncVoid>(json);
  (void)outboxItemsFromJson<SyncFileUp>(json);
  (void)outboxItemsFromJson<SyncFileDrop>(json);
  readBack<SyncVoid>(kName, "SyncVoid", json);
  readBack<SyncFileUp>(kName, "SyncFileUp", json);
  readBack<SyncFileDrop>(kName, "SyncFileDrop", json);
}

}  // namespace voma::fuzz
