/*
 * Converts owner roster entries to and from JSON and reads a device id off the end of a book id.
 * Reading keeps code, name and kind as sent; trimming, sorting and settling the kind happen only
 * on writing, so a list read and written again may differ from its source.
 */
#include "domain/sync/owner_roster.h"

#include <algorithm>

#include "domain/common/json.h"
#include "domain/common/json_read.h"
#include "domain/common/white_space.h"
#include "domain/pairing/member_device.h"
#include "domain/sync/code_unit_order.h"

namespace voma {
namespace {

// A missing key and a null both give an empty text; other values go through textForm.
std::string textOrEmpty(const Json& item, const char* key) {
  const auto value = item.find(key);
  return value == item.end() || value->is_null() ? std::string() : textForm(*value);
}

}  // namespace

Json OwnerRosterEntry::toJson() const {
  Json obj = Json::object();
  obj["id"] = id;
  obj["code"] = code;
  obj["name"] = std::string(trimWhiteSpace(name));
  obj["kind"] = kind == "desktop" ? "desktop" : "phone";
  return obj;
}

Json ownerRosterJson(const std::vector<OwnerRosterEntry>& entries) {
  // Pointers into entries spare copying them; the stable sort keeps entries with equal ids in
  // their given order.
  std::vector<const OwnerRosterEntry*> sorted;
  for (const OwnerRosterEntry& entry : entries) {
    if (!entry.id.empty()) sorted.push_back(&entry);
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const OwnerRosterEntry* a, const OwnerRosterEntry* b) { return codeUnitLess(a->id, b->id); });
  Json list = Json::array();
  for (const OwnerRosterEntry* entry : sorted) list.push_back(entry->toJson());
  return list;
}

std::vector<OwnerRosterEntry> ownerRosterEntries(const Json& devices) {
  std::vector<OwnerRosterEntry> entries;
  if (!devices.is_array()) return entries;
  for (const Json& item : devices) {
    if (!item.is_object()) continue;
    const auto kind = item.find("kind");
    // Only a missing or null kind becomes "phone" here; "tablet" is kept as it is until toJson
    // turns it into "phone".
    const bool kindGiven = kind != item.end() && !kind->is_null();
    entries.push_back({textOrEmpty(item, "id"), textOrEmpty(item, "code"), textOrEmpty(item, "name"),
                       kindGiven ? textForm(*kind) : "phone"});
  }
  return entries;
}

Json ownersSyncPlain(const Json& rosterEntry) {
  Json plain = Json::object();
  plain["kind"] = "owners_put";
  // Json::array is spelled out because plain braces around a single value may yield the value
  // itself instead of a list.
  plain["devices"] = Json::array({rosterEntry});
  return plain;
}

std::optional<std::string> recordedOwnerDevice(std::string_view localId) {
  // For "book-ab3x9-d0123456789abcdef" the last dash is at 10, so the tail starts at 11.
  const std::size_t dash = localId.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view tail = localId.substr(dash + 1);
  if (!looksLikeDeviceId(tail)) return std::nullopt;
  return std::string(tail);
}

}  // namespace voma
