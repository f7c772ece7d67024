// The owner's device slots, moving a card to the owner, and this device's card
// put at the head of its own member once the identity is bound.
#include <gtest/gtest.h>

#include "domain/common/base64.h"
#include "domain/pairing/owner_device_rules.h"

namespace voma {
namespace {

// It differs from every id deviceId builds, which has a b where this has an a, so this device
// cannot be mistaken for one of the others.
const std::string kSelf = "d00000000000000a1";

// The two keys are the same 32 repeated bytes for every card, so cards in these tests differ by id
// alone.
DeviceCard card(const std::string& id) {
  return {id, "human", base64Encode(std::string(32, 'k')), base64Encode(std::string(32, 'e'))};
}

std::string deviceId(int n) {
  std::string id = "d00000000000000b" + std::to_string(n);
  return id;
}

Person member(const std::string& id, MemberRole role, std::vector<MemberDevice> devices) {
  Person p;
  p.id = id;
  p.role = role;
  p.devices = std::move(devices);
  return p;
}

// Kept records come first and dropped ones after them: records(2, 3) marks od-0 and od-1 as kept
// and od-2 to od-4 as dropped.
std::vector<OwnerDevice> records(int kept, int dropped) {
  std::vector<OwnerDevice> list;
  for (int i = 0; i < kept + dropped; ++i) {
    OwnerDevice d;
    d.id = "od-" + std::to_string(i);
    d.bookId = "b1";
    d.dropped = i >= kept;
    list.push_back(d);
  }
  return list;
}

// The count is the total, this device included. Numbering starts at the list's size, so devices(4,
// true) is kSelf and numbers 1 to 3, while devices(4, false) is numbers 0 to 3.
std::vector<MemberDevice> devices(int count, bool withSelf) {
  std::vector<MemberDevice> list;
  if (withSelf) list.push_back({kSelf, "", 0});
  for (int i = static_cast<int>(list.size()); i < count; ++i) list.push_back({deviceId(i), "", 0});
  return list;
}

TEST(OwnerDeviceSlots, TheLargerOfRecordsAndTheOwnersDevicesCountsThisDeviceOnce) {
  struct Case {
    const char* what;
    int kept, dropped;
    std::optional<Person> self;
    int slots;
  };
  // The expected number is the larger of two counts: kept records plus one for this device, and
  // the member's devices, plus one only when this device is not among them. With one kept record
  // and four devices, that is max(2, 4) = 4 if this device is one of the four, and max(2, 5) = 5
  // if it is not.
  const Case cases[] = {
      {"no records, no member", 0, 0, std::nullopt, 1},
      {"dropped records take no slot", 2, 3, std::nullopt, 3},
      {"four kept records fill all five", 4, 0, std::nullopt, 5},
      {"the member holding this device counts as is", 1, 0,
       member(kSelf, MemberRole::owner, devices(4, true)), 4},
      {"a member that is not this device counts it on top", 1, 0,
       member("p-owner", MemberRole::owner, devices(4, false)), 5},
      {"records win when they are more", 3, 0, member(kSelf, MemberRole::owner, devices(1, true)), 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ownerDeviceSlots(records(c.kept, c.dropped), c.self, kSelf), c.slots) << c.what;
  }
}

TEST(ReleaseCardForOwner, OnlyOtherMembersLoseTheCardByIdCardOrShortCode) {
  const DeviceCard moved = card(deviceId(7));
  const DeviceCard other = card(deviceId(8));
  std::string shortLower = moved.shortCode();
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  // Together with the spaces added below, the lower-case code shows that matching ignores case and
  // surrounding blanks.
  for (char& c : shortLower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::vector<Person> before{
      member("owner", MemberRole::owner, {{moved.deviceId, "", 0}}),
      member("m-id", MemberRole::member, {{moved.deviceId, "", 0}, {other.deviceId, other.payload(), 0}}),
      member("m-card", MemberRole::member, {{"", moved.payload(), 0}}),
      member("m-short", MemberRole::viewer, {{"", " " + shortLower + " ", 0}}),
      member("target", MemberRole::member, {{moved.deviceId, "", 0}}),
  };
  const std::vector<Person> after = releaseCardForOwner(before, moved, "target");
  EXPECT_EQ(after[0].boundDevices().size(), 1u) << "an owner keeps the card";
  // Only the matching entry goes; the member's other device keeps its id and payload.
  EXPECT_EQ(after[1].boundDevices(), (std::vector<MemberDevice>{{other.deviceId, other.payload(), 0}}));
  EXPECT_TRUE(after[2].boundDevices().empty());
  EXPECT_TRUE(after[3].boundDevices().empty());
  EXPECT_EQ(after[4].boundDevices().size(), 1u) << "the member the card moves to keeps it";
}

TEST(CardHolderHasEntries, AsksOnlyOtherMembersThatHoldTheCard) {
  const DeviceCard moved = card(deviceId(7));
  const std::vector<Person> people{
      member("owner", MemberRole::owner, {{moved.deviceId, "", 0}}),
      member("holder", MemberRole::member, {{moved.deviceId, "", 0}}),
      member("bystander", MemberRole::member, {{deviceId(8), "", 0}}),
  };
  // The set is captured by copy, because the returned predicate outlives the parameter.
  const auto withEntries = [](std::set<std::string> ids) {
    return [ids](const std::string& id) { return ids.contains(id); };
  };
  EXPECT_TRUE(cardHolderHasEntries(people, "owner", moved, withEntries({"holder"})));
  // Entries of the target and of a member without the card must not count, even though the target
  // holds the card here.
  EXPECT_FALSE(cardHolderHasEntries(people, "owner", moved, withEntries({"owner", "bystander"})));
  EXPECT_FALSE(cardHolderHasEntries(people, "holder", moved, withEntries({"holder"})))
      << "the target member's own entries do not count";
}

TEST(HomeDevices, ThisDeviceFirstWithoutItsOldNamesAndAtMostFive) {
  const DeviceCard self = card(kSelf);
  Person me = member("p-me", MemberRole::owner,
                     {{"p-me", "old", 0}, {kSelf, "stale", 0}, {deviceId(1), "", 0}, {deviceId(2), "", 0},
                      {deviceId(3), "", 0}});
  // Five entries become four: the one named after the member and the stale one for kSelf both give
  // way to a single fresh entry carrying the card's payload, followed by numbers 1 to 3 in their
  // old order.
  std::vector<MemberDevice> home = homeDevices(me, "p-me", self);
  ASSERT_EQ(home.size(), 4u);
  EXPECT_EQ(home[0], (MemberDevice{kSelf, self.payload(), 0}));
  EXPECT_EQ(home[1].id, deviceId(1));

  // Five other devices plus this one in front make six, so the last, number 4, falls off and
  // number 3 ends the list.
  me.devices = devices(5, false);
  home = homeDevices(me, "p-me", self);
  ASSERT_EQ(home.size(), 5u) << "cut to five";
  EXPECT_EQ(home[0].id, kSelf);
  EXPECT_EQ(home[4].id, deviceId(3));
}

}  // namespace
}  // namespace voma
