/*
 * Checks how member devices are read from JSON, folded from either stored layout, matched against
 * cards, attached, detached and settled. Lists are mostly compared whole, so order, codes and
 * expiry count as well as ids. Cards come from a helper and are real enough to be parsed back from
 * their payload, which the matching by stored card depends on.
 */
#include <gtest/gtest.h>

#include "domain/common/base64.h"
#include "domain/common/json.h"
#include "domain/pairing/member_device.h"
#include "domain/common/record_errors.h"

namespace voma {
namespace {

// Both keys are base64 of 32 bytes, as the card reader demands. They are the same for every card,
// so only the id tells two cards apart.
DeviceCard card(const std::string& id) {
  return {id, "human", base64Encode(std::string(32, 'k')), base64Encode(std::string(32, 'e'))};
}

using Devices = std::vector<MemberDevice>;

TEST(MemberDeviceJson, ReadAndWrite) {
  // A numeric id turns into text, a null code reads as empty, and 5.9 loses its fraction.
  const MemberDevice device = MemberDevice::fromJson(Json::parse(R"({"id":12,"code":null,"inviteExpiresAt":5.9})"));
  EXPECT_EQ(device, (MemberDevice{"12", "", 5}));
  EXPECT_EQ(device.toJson().dump(), R"({"id":"12","code":"","inviteExpiresAt":5})");
  // Zero stands for no invitation, so the key is not written at all.
  EXPECT_EQ((MemberDevice{"d1", "c", 0}).toJson().dump(), R"({"id":"d1","code":"c"})");
  EXPECT_THROW(MemberDevice::fromJson(Json::parse(R"({"inviteExpiresAt":"5"})")), RecordTypeError);
}

// Nine characters is the shortest accepted form, and seven digits after the "d" are too few. The
// digits may be of either case but the leading "d" may not, and a trailing blank is not trimmed
// away.
TEST(LooksLikeDeviceId, Shape) {
  EXPECT_TRUE(looksLikeDeviceId("d0123abcd"));
  EXPECT_TRUE(looksLikeDeviceId("dABCDEF0123456789"));
  EXPECT_FALSE(looksLikeDeviceId("d0123abc"));
  EXPECT_FALSE(looksLikeDeviceId("D0123abcd"));
  EXPECT_FALSE(looksLikeDeviceId("d0123abcdx"));
  EXPECT_FALSE(looksLikeDeviceId("d0123abcd "));
  EXPECT_FALSE(looksLikeDeviceId("p-me"));
}

TEST(BoundDevices, FoldsBothLayouts) {
  const DeviceCard c = card("dfeedfacecafe0001");
  // A list, even an empty one, wins over the older code.
  EXPECT_TRUE(boundMemberDevices(c.payload(), Devices{}, "m1").empty());
  // Older code that is a card: the card's id.
  EXPECT_EQ(boundMemberDevices("  " + c.payload() + "\n", std::nullopt, "m1"),
            (Devices{{"dfeedfacecafe0001", c.payload(), 0}}));
  // Unreadable code: the member id when it is a device id, else empty.
  EXPECT_EQ(boundMemberDevices(" VOMA-ABCD-EFGH ", std::nullopt, "d0123456789abcdef"),
            (Devices{{"d0123456789abcdef", "VOMA-ABCD-EFGH", 0}}));
  EXPECT_EQ(boundMemberDevices("VOMA-ABCD-EFGH", std::nullopt, "m-1"), (Devices{{"", "VOMA-ABCD-EFGH", 0}}));
  // No code: only a member id that is a device id makes a device.
  EXPECT_EQ(boundMemberDevices("  ", std::nullopt, "d0123456789abcdef"), (Devices{{"d0123456789abcdef", "", 0}}));
  EXPECT_TRUE(boundMemberDevices(std::nullopt, std::nullopt, "m-1").empty());
  // A long list counts as its first five.
  Devices seven;
  // The ids run from d0 to d6, so keeping the first five must end with d4.
  for (int i = 0; i < 7; ++i) seven.push_back({"d" + std::to_string(i), "", 0});
  const auto five = boundMemberDevices(std::nullopt, seven, "m");
  ASSERT_EQ(five.size(), 5u);
  EXPECT_EQ(five.back().id, "d4");
}

// The first device has the empty id that folding an unreadable code leaves behind; a plain
// comparison would match it to the empty query.
TEST(MemberOwnsDevice, EmptyIdNeverOwned) {
  const Devices devices{{"", "VOMA-ABCD-EFGH", 0}, {"d1", "", 0}};
  EXPECT_FALSE(memberOwnsDevice("", devices));
  EXPECT_TRUE(memberOwnsDevice("d1", devices));
  EXPECT_FALSE(memberOwnsDevice("d2", devices));
}

TEST(MemberHasCard, ByIdCardOrShortCode) {
  const DeviceCard c = card("dfeedfacecafe0001");
  const DeviceCard other = card("dfeedfacecafe0002");
  EXPECT_TRUE(memberHasCard(c, {{"dfeedfacecafe0001", "", 0}}));
  EXPECT_TRUE(memberHasCard(c, {{"", c.payload(), 0}}));
  // The stored text reads as a card of another device, so its id settles the answer.
  EXPECT_FALSE(memberHasCard(c, {{"", other.payload(), 0}}));
  std::string lower = c.shortCode();
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_TRUE(memberHasCard(c, {{"", "  " + lower + " ", 0}}));
  EXPECT_FALSE(memberHasCard(c, {{"", other.shortCode(), 0}}));
  EXPECT_FALSE(memberHasCard(c, {{"", "", 0}}));
}

TEST(AttachDevice, DuplicateFullAndAppend) {
  const DeviceCard c = card("dfeedfacecafe0001");
  // Stands for an older record typed in lower case with blanks. "m1" is no device id, so the
  // folded device has an empty id and only its code can reveal the duplicate.
  std::string lower = " " + c.shortCode() + " ";
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const auto duplicate = attachMemberDevice(c, lower, std::nullopt, "m1");
  EXPECT_EQ(duplicate.error, "duplicate");
  // The list is empty on an error, so a caller must look at the error before storing it.
  EXPECT_TRUE(duplicate.devices.empty());

  // Four devices leave one free place; the list returned here is then handed back in, and the next
  // card finds it full.
  Devices four;
  for (int i = 0; i < 4; ++i) four.push_back({"d" + std::to_string(i), "", 0});
  const auto fifth = attachMemberDevice(c, std::nullopt, four, "m1");
  ASSERT_FALSE(fifth.error);
  ASSERT_EQ(fifth.devices.size(), 5u);
  EXPECT_EQ(fifth.devices.back(), (MemberDevice{c.deviceId, c.payload(), 0}));

  const auto sixth = attachMemberDevice(card("dfeedfacecafe0009"), std::nullopt, fifth.devices, "m1");
  EXPECT_EQ(sixth.error, "full");
  EXPECT_TRUE(sixth.devices.empty());
  // Seven stored devices count as five: still full, and a held card is still a duplicate.
  Devices seven = fifth.devices;
  seven.push_back({"d8", "", 0});
  seven.push_back({"d9", "", 0});
  // "d9" is seventh in the stored list, past the cut to five, so it is not found as a duplicate
  // and the answer is "full".
  EXPECT_EQ(attachMemberDevice(card("d9"), std::nullopt, seven, "m1").error, "full");
}

TEST(DetachDevice, ByIdOrCode) {
  const Devices devices{{"d1", "a", 0}, {"d2", "b", 0}, {"d1", "c", 0}, {"", "b", 0}};
  // With neither id nor code nothing goes, not even the device whose own id is empty.
  EXPECT_EQ(detachMemberDevice(std::nullopt, "", devices, "m"), devices);
  // An id removes every device that carries it, here the first and the third.
  EXPECT_EQ(detachMemberDevice(std::nullopt, "d1", devices, "m"), (Devices{{"d2", "b", 0}, {"", "b", 0}}));
  // Without an id the code decides, and it takes both devices with code "b", whatever their ids.
  EXPECT_EQ(detachMemberDevice(std::nullopt, "", devices, "m", "b"), (Devices{{"d1", "a", 0}, {"d1", "c", 0}}));
  // The older layout is folded first.
  EXPECT_TRUE(detachMemberDevice(std::nullopt, "d0123456789abcdef", std::nullopt, "d0123456789abcdef").empty());
}

// Only "a" is both settled and unclaimed, so only it changes. "b" keeps its expiry of 700, "c" is
// not settled, and "x" has no state and gains none.
TEST(SettledInviteStates, OnlySettledUnclaimedChange) {
  const InviteStates states{{"a", {900, "pending"}}, {"b", {700, "claimed"}}, {"c", {500, "pending"}}};
  const InviteStates settled = settledInviteStates(states, {"a", "b", "x"});
  EXPECT_EQ(settled, (InviteStates{{"a", {0, "claimed"}}, {"b", {700, "claimed"}}, {"c", {500, "pending"}}}));
}

}  // namespace
}  // namespace voma
