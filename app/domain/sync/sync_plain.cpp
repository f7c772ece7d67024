/*
 * Builds a record's canonical text and, when that is too long, rebuilds it with fewer change
 * records. The changes are ranked newest first, taken while they fit, and written back in reverse.
 */
#include "domain/sync/sync_plain.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "domain/common/json.h"
#include "domain/common/json_read.h"
#include "domain/common/sha256.h"
#include "domain/sync/canonical_json.h"
#include "domain/sync/code_unit_order.h"

namespace voma {
namespace {

struct Ranked {
  std::int64_t at = 0;
  std::string id;
  std::size_t index = 0;  // in the record's list
};

// A malformed change is not rejected: it gets time 0 and an empty id, and so ranks behind changes
// with positive times.
Ranked rankOf(const Json& change, std::size_t index) {
  Ranked ranked{0, {}, index};
  if (!change.is_object()) return ranked;
  if (const auto at = change.find("at"); at != change.end() && at->is_number()) {
    ranked.at = truncatedNumber(*at).value_or(0);
  }
  if (const auto id = change.find("id"); id != change.end() && !id->is_null()) ranked.id = textForm(*id);
  return ranked;
}

// Equal times fall back to the larger id, so the choice does not hang on list order.
bool newerFirst(const Ranked& a, const Ranked& b) {
  if (a.at != b.at) return a.at > b.at;
  return codeUnitLess(b.id, a.id);
}

// The newest change records that fit, without skipping one that does not, oldest first.
Json trimmedToFit(const Json& record) {
  const Json& changes = record["records"];
  std::vector<Ranked> ranked;
  ranked.reserve(changes.size());
  for (std::size_t i = 0; i < changes.size(); ++i) ranked.push_back(rankOf(changes[i], i));
  std::stable_sort(ranked.begin(), ranked.end(), newerFirst);

  // Every field but the change records, which keep their place.
  Json trimmed = Json::object();
  for (const auto& [key, value] : record.items()) trimmed[key] = key == "records" ? Json::array() : value;
  // Measured with an empty list, so its brackets are already counted.
  std::size_t total = canonicalJson(trimmed).size();
  std::vector<std::size_t> kept;
  std::string text;
  for (const Ranked& each : ranked) {
    text.clear();
    appendCanonicalJson(text, changes[each.index]);
    // Every change after the first costs one more byte for its comma. From a base of 1000, two
    // changes of 30000 give 31000, then 61001, which is within 61440.
    total += text.size() + (kept.empty() ? 0 : 1);
    if (total > kSyncPlainMaxBytes) break;
    kept.push_back(each.index);
  }
  Json& list = trimmed["records"];
  for (auto index = kept.rbegin(); index != kept.rend(); ++index) list.push_back(changes[*index]);
  return trimmed;
}

}  // namespace

// Text of exactly 61440 bytes is left alone. The result can still be longer when the other fields
// alone exceed the limit.
std::string syncPlainJson(const Json& record) {
  std::string text = canonicalJson(record);
  if (text.size() <= kSyncPlainMaxBytes || !record.is_object()) return text;
  const auto changes = record.find("records");
  if (changes == record.end() || !changes->is_array() || changes->empty()) return text;
  return canonicalJson(trimmedToFit(record));
}

std::string syncPlainDigest(std::string_view plainText) { return sha256Hex(plainText); }

}  // namespace voma
