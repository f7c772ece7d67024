/*
 * Converts a member to and from JSON, makes edited copies and answers questions about the member's
 * devices. Devices come in two forms, a single deviceCode and a list that may be absent, and
 * reading, writing and copying each have to deal with both. The questions all go through
 * boundDevices, which combines the two forms with the member's id.
 */
#include "domain/records/person.h"

#include "domain/common/json_read.h"

namespace voma {
namespace {

// Missing or null gives an empty list; each element is taken as its text form.
std::vector<std::string> readIdList(const Json& obj, std::string_view key) {
  std::vector<std::string> ids;
  const Json* value = presentValue(obj, key);
  if (!value) return ids;
  if (!value->is_array()) throw RecordTypeError(std::string(key) + " must be a list");
  for (const Json& element : *value) ids.push_back(textForm(element));
  return ids;
}

// Absent when the key is missing (an older record); JSON null is an empty list.
std::optional<std::vector<MemberDevice>> readDevices(const Json& obj) {
  // Tests for the key itself, because a missing list and a null one must stay apart: without a
  // list toJson writes the member's own deviceCode, with an empty list it writes null.
  if (!obj.contains("devices")) return std::nullopt;
  return readObjectList<MemberDevice>(obj, "devices", MemberDevice::fromJson);
}

}  // namespace

// Both name look-ups index a table by the enum's value, so enum and table must keep the same
// order.
std::string_view memberRoleName(MemberRole role) { return kMemberRoleNames.at(static_cast<std::size_t>(role)); }
std::string_view deviceKindName(DeviceKind kind) { return kDeviceKindNames.at(static_cast<std::size_t>(kind)); }

Person Person::fromJson(const Json& obj) {
  Person person;
  person.id = readText(obj, "id");
  person.name = readText(obj, "name");
  person.kind = readEnum(obj, "kind", kDeviceKindNames, DeviceKind::human);
  person.role = readEnum(obj, "role", kMemberRoleNames, MemberRole::member);
  person.color = readInt(obj, "color", kDefaultMemberColor);
  person.icon = readText(obj, "icon", "user");
  person.deviceCode = readOptionalText(obj, "deviceCode");
  person.devices = readDevices(obj);
  person.alias = readOptionalText(obj, "alias");
  person.note = readOptionalText(obj, "note");
  // The result is a list even when the key is missing, so after reading the optional always holds
  // a value, possibly an empty list.
  person.grantedAccountIds = readIdList(obj, "grantedAccountIds");
  person.permGroupIds = readIdList(obj, "permGroupIds");
  person.at = syncAtFromJson(presentValue(obj, "at"));
  return person;
}

Json Person::toJson() const {
  Json obj = Json::object();
  obj["id"] = id;
  obj["name"] = name;
  obj["kind"] = deviceKindName(kind);
  obj["role"] = memberRoleName(role);
  obj["color"] = color;
  obj["icon"] = icon;
  if (devices) {
    // With a list present the code is derived from its first entry and the deviceCode field is
    // ignored: codes A and B give "A".
    obj["deviceCode"] = devices->empty() ? Json(nullptr) : Json(devices->front().code);
    obj["devices"] = recordsToJson(*devices);
  } else {
    // No "devices" key is written here, so the record reads back without a list as well.
    putNullable(obj, "deviceCode", deviceCode);
  }
  putNullable(obj, "alias", alias);
  putNullable(obj, "note", note);
  putNullable(obj, "grantedAccountIds", grantedAccountIds);
  obj["permGroupIds"] = permGroupIds;
  if (at > 0) obj["at"] = at;
  return obj;
}

Person Person::copyWith(const PersonChanges& c) const {
  Person copy = *this;
  // Only one device branch runs: clearing wins over replacing the list, and replacing wins over a
  // new single code.
  if (c.clearDevice) {
    copy.deviceCode.reset();
    // An empty list rather than an absent one, which records that the member has no device.
    copy.devices = std::vector<MemberDevice>{};
  } else if (c.replaceDevices) {
    // Asking for a replacement without giving a list empties it; deviceCode then follows the new
    // first entry.
    copy.devices = c.devices.value_or(std::vector<MemberDevice>{});
    copy.deviceCode = copy.devices->empty() ? std::nullopt : std::optional(copy.devices->front().code);
  } else if (c.deviceCode && devices && !devices->empty()) {
    // Only the first device gets the new code. It keeps its id, its last value starts again at 0,
    // and the further devices stay.
    copy.devices->front() = MemberDevice{devices->front().id, *c.deviceCode, 0};
    copy.deviceCode = c.deviceCode;
  } else if (c.deviceCode) {
    copy.deviceCode = c.deviceCode;
  }
  if (c.id) copy.id = *c.id;
  if (c.name) copy.name = *c.name;
  if (c.kind) copy.kind = *c.kind;
  if (c.role) copy.role = *c.role;
  if (c.color) copy.color = *c.color;
  if (c.icon) copy.icon = *c.icon;
  if (c.alias) copy.alias = c.alias;
  if (c.note) copy.note = c.note;
  // Runs after the note assignment, so clearing wins when both are given.
  if (c.clearNote) copy.note.reset();
  if (c.grantedAccountIds) copy.grantedAccountIds = c.grantedAccountIds;
  if (c.permGroupIds) copy.permGroupIds = *c.permGroupIds;
  if (c.changedAt) copy.at = *c.changedAt;
  return copy;
}

// Built anew on each call from the current fields, so there is no stored result to refresh after
// an edit.
std::vector<MemberDevice> Person::boundDevices() const { return boundMemberDevices(deviceCode, devices, id); }

bool Person::ownsDevice(std::string_view deviceId) const { return memberOwnsDevice(deviceId, boundDevices()); }

bool Person::hasDevice() const { return !boundDevices().empty(); }

bool Person::hasCard(const DeviceCard& card) const { return memberHasCard(card, boundDevices()); }

// An owner is never a placeholder, even with no device bound.
bool Person::isPlaceholder() const { return role != MemberRole::owner && !hasDevice(); }

// Unset grants and an empty list look the same to the caller; code that must tell them apart has
// to read grantedAccountIds itself.
std::vector<std::string> Person::accountGrants() const { return grantedAccountIds.value_or(std::vector<std::string>{}); }

}  // namespace voma
