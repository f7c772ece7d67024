/*
 * Breaks a configuration object into flat parts with unique ids and rebuilds the object from such
 * parts. A plain field becomes one part, a listed array becomes a marker plus one part per item,
 * and each member's devices are pulled out into a binding part and device parts. Joining needs
 * only the payloads, in whatever order they come: it first sorts them into fields, lists, bindings
 * and devices, then orders the lists, and last gives the members their devices back. Both
 * directions derive a member's reference in the same way, so a change to that rule must reach
 * both.
 */
#include "domain/vault/config_records.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "domain/common/record_errors.h"
#include "domain/common/state_error.h"

namespace voma {
namespace {

// Only these fields are split item by item; an array under another name stays whole in its field
// part.
constexpr std::string_view kListFields[] = {"members",    "accounts",  "categories", "merchants",
                                            "ownerDevices", "permGroups", "pipelines",  "records"};

bool isListField(std::string_view key) {
  return std::find(std::begin(kListFields), std::end(kListFields), key) != std::end(kListFields);
}

// Null counts as absent, so an item with a null id and kind "cash" is referred to as "cash".
bool present(const Json& obj, const char* key) {
  const auto it = obj.find(key);
  return it != obj.end() && !it->is_null();
}

// An item's reference: its id, else its kind, else its position.
Json itemReference(const Json& item, std::size_t position) {
  if (present(item, "id")) return item["id"];
  if (present(item, "kind")) return item["kind"];
  return position;
}

// Kind is not used here, so two devices of one kind without ids get different references.
Json deviceReference(const Json& device, std::size_t position) {
  if (present(device, "id")) return device["id"];
  return position;
}

// Strings are taken as they are, since dump() would put quotes around them; a position such as 2
// becomes "2".
std::string referenceText(const Json& reference) {
  if (reference.is_string()) return reference.get<std::string>();
  return reference.dump();
}

// Hands back the reference it was given, so the argument must outlive the result.
const Json& objectItem(const Json& item, std::string_view field) {
  if (!item.is_object()) throw RecordTypeError(std::string(field) + " must hold objects");
  return item;
}

class PartList {
 public:
  void add(std::string id, Json payload) {
    // Two accounts with id "a" would both become "accounts/a"; the split fails rather than let one
    // replace the other.
    if (!ids_.insert(id).second) throw StateError("Duplicate configuration entity");
    parts_.push_back({std::move(id), std::move(payload)});
  }
  std::vector<ConfigPart> take() { return std::move(parts_); }

 private:
  std::set<std::string> ids_;
  std::vector<ConfigPart> parts_;
};

void splitMemberDevices(PartList& parts, const Json& memberRef, const Json& devices) {
  // Covers the null passed for a member that has no devices.
  if (!devices.is_array()) return;
  const std::string memberText = percentEncode(referenceText(memberRef));
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const Json& device = objectItem(devices[i], "devices");
    Json payload = {{"member", memberRef}, {"index", i}, {"device", device}};
    parts.add("device/" + memberText + "/" + percentEncode(referenceText(deviceReference(device, i))),
              std::move(payload));
  }
}

void splitList(PartList& parts, const std::string& key, const Json& list) {
  // The marker lets an empty list come back as an empty array instead of vanishing.
  parts.add("list/" + key, Json{{"field", key}, {"list", true}});
  for (std::size_t i = 0; i < list.size(); ++i) {
    Json copy = objectItem(list[i], key);
    const Json ref = itemReference(copy, i);
    if (key == "members") {
      // Tells a member with an empty devices array from one without the field, as neither yields
      // device parts.
      const bool explicitDevices = copy.contains("devices");
      const Json devices = explicitDevices ? copy["devices"] : Json();
      const Json deviceCode = copy.contains("deviceCode") ? copy["deviceCode"] : Json();
      copy.erase("devices");
      copy.erase("deviceCode");
      parts.add("binding/" + referenceText(ref),
                Json{{"member", ref}, {"explicit", explicitDevices}, {"deviceCode", deviceCode}});
      splitMemberDevices(parts, ref, devices);
    }
    parts.add(key + "/" + percentEncode(referenceText(ref)), Json{{"field", key}, {"index", i}, {"value", copy}});
  }
}

using IndexedValues = std::vector<std::pair<std::int64_t, Json>>;

Json sortedValues(IndexedValues values) {
  // Stable, so values with equal indexes keep the order in which their parts came. Gaps close up:
  // indexes 0, 2 and 5 become positions 0, 1 and 2.
  std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Json list = Json::array();
  for (auto& [index, value] : values) list.push_back(std::move(value));
  return list;
}

// A part's position among its list. Parts come from any device holding the book
// key, so a missing or non-numeric index counts as 0 (the part is kept, first), and
// a number beyond the 64-bit range counts as the nearest end of it.
std::int64_t indexOf(const Json& part) {
  constexpr auto kLowest = std::numeric_limits<std::int64_t>::min();
  constexpr auto kHighest = std::numeric_limits<std::int64_t>::max();
  const auto index = part.find("index");
  if (index == part.end()) return 0;
  // Tested before the general integer case, which also accepts unsigned numbers and would wrap a
  // value above the signed maximum to a negative one.
  if (index->is_number_unsigned()) {
    const auto value = index->get<std::uint64_t>();
    return value > static_cast<std::uint64_t>(kHighest) ? kHighest : static_cast<std::int64_t>(value);
  }
  if (index->is_number_integer()) return index->get<std::int64_t>();
  if (!index->is_number_float()) return 0;
  const double value = index->get<double>();
  // The highest 64-bit integer has no exact double, so the bound is 2^63 itself; casting a value
  // that large would be undefined. The lowest, -2^63, is exact and may be cast.
  if (value >= 0x1p63) return kHighest;
  if (value < -0x1p63) return kLowest;
  return static_cast<std::int64_t>(value);
}

}  // namespace

// Works byte by byte, so "/" becomes "%2F" and cannot pass for a separator in a part id, and a
// two-byte UTF-8 letter becomes two escapes.
std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kKept = "-_.!~*'()";
  std::string out;
  for (const char ch : text) {
    // Plain char may be signed; a negative value would index outside kHex.
    const auto byte = static_cast<unsigned char>(ch);
    const bool alnum = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
    if (alnum || kKept.find(ch) != std::string_view::npos) {
      out += ch;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
  return out;
}

std::vector<ConfigPart> splitConfigRecords(const Json& config) {
  PartList parts;
  for (const auto& [key, value] : config.items()) {
    if (isListField(key) && value.is_array()) {
      splitList(parts, key, value);
    } else {
      parts.add("field/" + key, Json{{"field", key}, {"value", value}});
    }
  }
  return parts.take();
}

Json joinConfigRecords(const std::vector<Json>& parts) {
  Json config = Json::object();
  std::vector<std::string> listOrder;
  std::map<std::string, IndexedValues> lists;
  std::map<std::string, Json> bindings;
  std::map<std::string, IndexedValues> devices;
  const auto seeList = [&](const std::string& field) {
    if (lists.emplace(field, IndexedValues{}).second) listOrder.push_back(field);
  };

  for (const Json& part : parts) {
    if (!part.is_object()) continue;
    // Must come before the index test, because device parts carry an index too and would otherwise
    // land in a list.
    if (present(part, "member")) {
      const std::string member = referenceText(part["member"]);
      if (part.contains("device")) {
        devices[member].emplace_back(indexOf(part), part["device"]);
      } else {
        bindings[member] = part;
      }
      continue;
    }
    const std::string field = part.value("field", std::string());
    if (part.value("list", false) == true) {
      seeList(field);
    } else if (part.contains("index")) {
      // An item opens its list by itself, so it may come before the marker or without it.
      seeList(field);
      lists[field].emplace_back(indexOf(part), part.contains("value") ? part["value"] : Json());
    } else {
      config[field] = part.contains("value") ? part["value"] : Json();
    }
  }
  // Runs after all plain fields are set, so a list wins over a plain field of the same name.
  for (const std::string& field : listOrder) config[field] = sortedValues(std::move(lists[field]));

  // Needs the sorted list, as a member without id and kind is found by its final position.
  if (config.contains("members") && config["members"].is_array()) {
    Json& members = config["members"];
    for (std::size_t i = 0; i < members.size(); ++i) {
      Json& member = members[i];
      objectItem(member, "members");
      // Found by the same reference the split used, so members without an id join too.
      const auto binding = bindings.find(referenceText(itemReference(member, i)));
      if (binding == bindings.end()) throw StateError("Missing member device binding");
      const Json& found = binding->second;
      member["deviceCode"] = found.contains("deviceCode") ? found["deviceCode"] : Json();
      if (found.value("explicit", false) == true) {
        // With no device parts this gives an empty array; a member whose binding is not explicit
        // gets no devices field.
        member["devices"] = sortedValues(devices[referenceText(itemReference(member, i))]);
      }
    }
  }
  return config;
}

}  // namespace voma
