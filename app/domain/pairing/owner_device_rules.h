#pragma once
// The owner's device slots in a book, and the rules that move a device card from
// another member to the owner or put this device's card at the head of its own
// member once the cloud identity is known. Pure: the state hands its lists in.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/pairing/device_code.h"
#include "domain/records/owner_device.h"
#include "domain/records/person.h"

namespace voma {

inline constexpr int kOwnerDeviceSlots = 5;

// Slots in use: the larger of the book's owner devices still kept (plus this
// device) and this device's member's devices (plus this device when the member
// neither is this device nor holds it). `bookDevices` are the book's records only.
int ownerDeviceSlots(const std::vector<OwnerDevice>& bookDevices, const std::optional<Person>& self,
                     const std::string& selfDeviceId);

// The members with the card taken from everyone but the owner member `ownerId`
// and the owners: by device id, by a card of the same device, or by its short code.
std::vector<Person> releaseCardForOwner(std::vector<Person> members, const DeviceCard& card,
                                        const std::string& ownerId);

// Whether a member other than `ownerId` and not an owner holds the card and has
// entries (`hasEntries` asked with the member's id).
bool cardHolderHasEntries(const std::vector<Person>& members, const std::string& ownerId, const DeviceCard& card,
                          const std::function<bool(const std::string& memberId)>& hasEntries);

// This device at the head of its member's devices once its identity is bound:
// the member's other devices follow, without the old id, the device id itself or
// the member's own id; at most five in all.
std::vector<MemberDevice> homeDevices(const Person& member, const std::string& oldId, const DeviceCard& card);

}  // namespace voma
