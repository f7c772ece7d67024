#include "domain/sync/sync_facts_text.h"

#include <simdjson.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>

namespace voma {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The fields the facts read, and the two an envelope has: none may be repeated,
// where the tree keeps the last value.
const std::set<std::string_view> kReadFields{"joined",  "awaitPull", "catalogSeen", "keeper", "keeperNew", "deks",
                                             "pullGaps", "accountCaps", "pushed",   "synced", "v",         "kind"};

bool isTrue(element value) { return value.type() == element_type::BOOL && value.get_bool().value_unsafe(); }

std::string_view textOf(element value) { return value.get_string().value_unsafe(); }

// The members of an element known to be an object, held apart from the result
// that carries them, which a loop over it would outlive.
simdjson::dom::object membersOf(element object) {
  simdjson::dom::object members;
  if (object.get(members) != simdjson::SUCCESS) throw std::logic_error("sync state facts: no object");
  return members;
}

// Buckets whose key is neither null nor empty text; a bucket named twice is decided by its last key.
void readKeyedBuckets(element deks, std::set<std::string>& buckets) {
  if (deks.type() != element_type::OBJECT) return;
  std::map<std::string, bool, std::less<>> keyed;
  for (const simdjson::dom::key_value_pair field : membersOf(deks)) {
    const element_type type = field.value.type();
    keyed[std::string(field.key)] =
        type != element_type::NULL_VALUE && (type != element_type::STRING || !textOf(field.value).empty());
  }
  for (const auto& [bucket, held] : keyed) {
    if (held) buckets.insert(buckets.end(), bucket);
  }
}

bool readGaps(element gaps, SyncBaseline& baseline) {
  if (gaps.type() == element_type::NULL_VALUE) return true;
  if (gaps.type() != element_type::OBJECT) return false;
  for (const simdjson::dom::key_value_pair field : membersOf(gaps)) {
    baseline.gapBuckets.emplace(field.key);
  }
  return true;
}

bool readCaps(element caps, SyncBaseline& baseline) {
  if (caps.type() != element_type::OBJECT) return true;
  std::map<std::string, std::string> read;
  for (const simdjson::dom::key_value_pair field : membersOf(caps)) {
    if (field.value.type() != element_type::STRING) return false;
    read.insert_or_assign(std::string(field.key), std::string(textOf(field.value)));
  }
  baseline.accountCaps = std::move(read);
  return true;
}

bool readPushed(element pushed, SyncBaseline& baseline) {
  if (pushed.type() == element_type::NULL_VALUE) return true;
  if (pushed.type() != element_type::ARRAY) return false;
  simdjson::dom::array keys;
  if (pushed.get(keys) != simdjson::SUCCESS) return false;
  for (const element key : keys) {
    if (key.type() != element_type::STRING) return false;
    baseline.pushed.emplace_hint(baseline.pushed.end(), textOf(key));
  }
  return true;
}

// The state writes its digests in key order: each goes in at the end, and a
// repeated key takes its last digest, as in the tree.
bool readSynced(element synced, SyncBaseline& baseline) {
  if (synced.type() == element_type::NULL_VALUE) return true;
  if (synced.type() != element_type::OBJECT) return false;
  for (const simdjson::dom::key_value_pair field : membersOf(synced)) {
    if (field.value.type() != element_type::STRING) return false;
    baseline.synced.insert_or_assign(baseline.synced.end(), std::string(field.key),
                                     std::string(textOf(field.value)));
  }
  return true;
}

}  // namespace

std::optional<SyncBookFacts> syncBookFactsOfPlainText(std::string_view text) {
  simdjson::dom::parser parser;
  element root;
  if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return std::nullopt;
  SyncBookFacts facts;
  if (root.type() != element_type::OBJECT) return facts;
  std::map<std::string_view, element> fields;
  for (const simdjson::dom::key_value_pair field : membersOf(root)) {
    if (!kReadFields.contains(field.key)) continue;
    if (!fields.emplace(field.key, field.value).second) return std::nullopt;
  }
  // Both an envelope's fields: the tree reading tells a sealed state from a plain one.
  if (fields.contains("v") && fields.contains("kind")) return std::nullopt;
  const auto flag = [&](std::string_view key) {
    const auto found = fields.find(key);
    return found != fields.end() && isTrue(found->second);
  };
  facts.joined = flag("joined");
  facts.awaitingJoin = flag("awaitPull");
  facts.catalogSeen = flag("catalogSeen");
  facts.keeper = facts.joined && flag("keeper");
  facts.keeperNew = flag("keeperNew");
  if (const auto deks = fields.find("deks"); deks != fields.end()) readKeyedBuckets(deks->second, facts.keyedBuckets);
  SyncBaseline& baseline = facts.baseline;
  const auto read = [&](std::string_view key, bool (*reader)(element, SyncBaseline&)) {
    const auto found = fields.find(key);
    return found == fields.end() || reader(found->second, baseline);
  };
  if (!read("pullGaps", readGaps) || !read("accountCaps", readCaps) || !read("pushed", readPushed) ||
      !read("synced", readSynced)) {
    return std::nullopt;
  }
  return facts;
}

}  // namespace voma
