/*
 * Converts an owner's further device to and from JSON and makes edited copies. Only the server id,
 * the two state flags and the invitation expiry can change in a copy; identity, name and kind
 * stay.
 */
#include "domain/records/owner_device.h"

#include "domain/common/json_read.h"

namespace voma {

// The enum value indexes the name table, so both must keep the same order.
std::string_view ownerDeviceKindName(OwnerDeviceKind kind) {
  return kOwnerDeviceKindNames.at(static_cast<std::size_t>(kind));
}

OwnerDevice OwnerDevice::fromJson(const Json& obj) {
  OwnerDevice device;
  device.id = readText(obj, "id");
  device.bookId = readText(obj, "bookId");
  device.deviceCode = readText(obj, "deviceCode");
  device.cloudId = readText(obj, "cloudId");
  device.name = readText(obj, "name");
  device.kind = readEnum(obj, "kind", kOwnerDeviceKindNames, OwnerDeviceKind::phone);
  device.revoked = readBool(obj, "revoked");
  device.dropped = readBool(obj, "dropped");
  if (const Json* expires = presentValue(obj, "inviteExpiresAt")) {
    const auto millis = truncatedNumber(*expires);
    // A missing expiry keeps 0, no pending invitation, but one that is present and not a number
    // fails the whole device instead of passing for 0.
    if (!millis) throw RecordTypeError("inviteExpiresAt must be a number");
    device.inviteExpiresAt = *millis;
  }
  return device;
}

Json OwnerDevice::toJson() const {
  Json obj = Json::object();
  obj["id"] = id;
  obj["bookId"] = bookId;
  obj["deviceCode"] = deviceCode;
  obj["cloudId"] = cloudId;
  obj["name"] = name;
  obj["kind"] = ownerDeviceKindName(kind);
  obj["revoked"] = revoked;
  obj["dropped"] = dropped;
  // Zero and negative values are both left out, and a missing key reads back as 0.
  if (inviteExpiresAt > 0) obj["inviteExpiresAt"] = inviteExpiresAt;
  return obj;
}

OwnerDevice OwnerDevice::copyWith(const OwnerDeviceChanges& c) const {
  OwnerDevice copy = *this;
  if (c.cloudId) copy.cloudId = *c.cloudId;
  if (c.revoked) copy.revoked = *c.revoked;
  if (c.dropped) copy.dropped = *c.dropped;
  // A given 0 is applied like any other value, which is how a pending invitation is withdrawn from
  // the record.
  if (c.inviteExpiresAt) copy.inviteExpiresAt = *c.inviteExpiresAt;
  return copy;
}

}  // namespace voma
