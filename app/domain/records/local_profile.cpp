/*
 * Converts the device's own profile and its saved servers to and from JSON. The profile reader
 * hands its two lists to a shared template, which passes each object element to that record's own
 * fromJson.
 */
#include "domain/records/local_profile.h"

#include "domain/common/json_read.h"

namespace voma {
namespace {

// A list read leniently: a value that is not a list gives nothing, and only
// the JSON-object elements are kept.
template <class T, class ReadOne>
std::vector<T> lenientObjectList(const Json& obj, const char* key, ReadOne readOne) {
  // Lenient about shape only: [{...}, 5, null] gives one item, but an exception thrown by readOne
  // for an object still ends the whole read.
  std::vector<T> items;
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_array()) return items;
  for (const Json& element : *it) {
    if (element.is_object()) items.push_back(readOne(element));
  }
  return items;
}

}  // namespace

SavedCloud SavedCloud::fromJson(const Json& obj) {
  // The values are matched to the members by position. All six are strings, so a changed order
  // here or in the struct would still compile and put, say, the token into the pin.
  return SavedCloud{readText(obj, "id"),  readText(obj, "name"),  readText(obj, "url"),
                    readText(obj, "pin"), readText(obj, "token"), readText(obj, "cloudId")};
}

Json SavedCloud::toJson() const {
  Json obj = Json::object();
  obj["id"] = id;
  obj["name"] = name;
  obj["url"] = url;
  obj["pin"] = pin;
  obj["token"] = token;
  // Left out until the server's identity is learned.
  if (!cloudId.empty()) obj["cloudId"] = cloudId;
  return obj;
}

LocalProfile LocalProfile::fromJson(const Json& obj) {
  LocalProfile profile;
  profile.name = readText(obj, "name");
  profile.icon = readText(obj, "icon", "user");
  profile.color = readInt(obj, "color", kDefaultColor);
  profile.payees = lenientObjectList<ReimbursePayee>(obj, "payees", ReimbursePayee::fromJson);
  profile.clouds = lenientObjectList<SavedCloud>(obj, "clouds", SavedCloud::fromJson);
  return profile;
}

Json LocalProfile::toJson() const {
  Json obj = Json::object();
  obj["name"] = name;
  obj["icon"] = icon;
  obj["color"] = color;
  obj["payees"] = recordsToJson(payees);
  obj["clouds"] = recordsToJson(clouds);
  return obj;
}

}  // namespace voma
