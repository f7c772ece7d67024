/*
 * Counts the owner's used device slots and rebuilds device lists when a card moves to the owner or
 * to the head of its own member. The question whether a holder has entries and the release of the
 * card share one holder test, so both concern the same members. Results are returned by value, and
 * the caller has to store them.
 */
#include "domain/pairing/owner_device_rules.h"

#include <algorithm>

#include "domain/common/white_space.h"
#include "domain/pairing/member_device.h"

namespace voma {
namespace {

std::string upperTrimmed(const std::string& text) {
  std::string out(trimWhiteSpace(text));
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// Id first, then a stored card, then the short code in trimmed upper case; a readable card of
// another device ends the search with false.
bool namesCard(const MemberDevice& held, const DeviceCard& card) {
  if (held.id == card.deviceId) return true;
  if (const std::optional<DeviceCard> parsed = parseDeviceCard(held.code)) return parsed->deviceId == card.deviceId;
  return !held.code.empty() && upperTrimmed(held.code) == card.shortCode();
}

bool otherHolder(const Person& member, const std::string& ownerId, const DeviceCard& card) {
  return member.id != ownerId && member.role != MemberRole::owner && member.hasCard(card);
}

}  // namespace

int ownerDeviceSlots(const std::vector<OwnerDevice>& bookDevices, const std::optional<Person>& self,
                     const std::string& selfDeviceId) {
  const auto kept = std::count_if(bookDevices.begin(), bookDevices.end(), [](const OwnerDevice& d) { return !d.dropped; });
  // The added one is this device, which the book's records do not include.
  int byRecords = static_cast<int>(kept) + 1;
  if (!self) return byRecords;
  // Example: two kept records give 3; a member with three devices, none of them this one, gives 4,
  // so 4 slots are in use.
  const bool holdsThis = self->id == selfDeviceId || self->ownsDevice(selfDeviceId);
  const int byMember = static_cast<int>(self->boundDevices().size()) + (holdsThis ? 0 : 1);
  return std::max(byRecords, byMember);
}

std::vector<Person> releaseCardForOwner(std::vector<Person> members, const DeviceCard& card,
                                        const std::string& ownerId) {
  // Members are replaced in place, so their order and number stay the same.
  for (Person& member : members) {
    if (!otherHolder(member, ownerId, card)) continue;
    std::vector<MemberDevice> kept = member.boundDevices();
    std::erase_if(kept, [&](const MemberDevice& held) { return namesCard(held, card); });
    PersonChanges changes;
    changes.replaceDevices = true;
    changes.devices = std::move(kept);
    member = member.copyWith(changes);
  }
  return members;
}

bool cardHolderHasEntries(const std::vector<Person>& members, const std::string& ownerId, const DeviceCard& card,
                          const std::function<bool(const std::string& memberId)>& hasEntries) {
  return std::any_of(members.begin(), members.end(),
                     [&](const Person& member) { return otherHolder(member, ownerId, card) && hasEntries(member.id); });
}

std::vector<MemberDevice> homeDevices(const Person& member, const std::string& oldId, const DeviceCard& card) {
  // This device goes in first, so the cut to five below can only drop others: with five others
  // left, the last one goes.
  std::vector<MemberDevice> devices{MemberDevice{card.deviceId, card.payload(), 0}};
  for (const MemberDevice& held : member.boundDevices()) {
    if (held.id == oldId || held.id == card.deviceId || held.id == member.id) continue;
    devices.push_back(held);
  }
  if (devices.size() > kMaxMemberDevices) devices.resize(kMaxMemberDevices);
  return devices;
}

}  // namespace voma
