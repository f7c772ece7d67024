/*
 * Pins how members, owner devices, the device profile and compose shortcuts are read, written and
 * copied. The larger part concerns a member's devices, which can sit in a list, in the single
 * older code or in the member id itself, and the tests fix which of these counts in each case.
 * JSON is compared as exact text where the order of keys and the writing of nulls matter.
 */
#include <gtest/gtest.h>

#include "domain/common/base64.h"
#include "domain/records/compose_shortcut.h"
#include "domain/records/device_profile.h"
#include "domain/common/json.h"
#include "domain/records/owner_device.h"
#include "domain/records/person.h"
#include "domain/common/record_errors.h"

namespace voma {
namespace {

using Devices = std::vector<MemberDevice>;

// With no devices key the list stays absent and the writer leaves the key out too, so reading and
// writing an older record does not give it a device list. The missing grantedAccountIds, in
// contrast, is written as an empty array.
TEST(PersonJson, OlderRecordWithoutDevicesKeepsItsShape) {
  const Json json = Json::parse(R"({"id":"m1","name":"Ann","deviceCode":"VOMA-ABCD-EFGH"})");
  const Person person = Person::fromJson(json);
  EXPECT_FALSE(person.devices);
  EXPECT_EQ(person.toJson().dump(),
            R"({"id":"m1","name":"Ann","kind":"human","role":"member","color":4285228384,"icon":"user",)"
            R"("deviceCode":"VOMA-ABCD-EFGH","alias":null,"note":null,"grantedAccountIds":[],"permGroupIds":[]})");
}

TEST(PersonJson, NullDevicesIsAnEmptyListThatWinsOverTheCode) {
  // An explicit null differs from a missing key: it reads as a list that exists and is empty, so
  // the code c no longer counts and is written as null.
  const Person person = Person::fromJson(Json::parse(R"({"id":"m1","deviceCode":"c","devices":null})"));
  ASSERT_TRUE(person.devices);
  EXPECT_TRUE(person.devices->empty());
  const Json json = person.toJson();
  EXPECT_TRUE(json["deviceCode"].is_null());
  EXPECT_EQ(json["devices"], Json::array());
  EXPECT_FALSE(person.hasDevice());
}

TEST(PersonJson, DevicesWriteFirstCodeAndRoundTrip) {
  // The bare 3 in the list is skipped, not rejected. The code "old" gives way to c1, the first
  // device's code, when the member is written.
  const Person person = Person::fromJson(Json::parse(
      R"({"id":"m1","role":"admin","kind":"plugin","deviceCode":"old","devices":[{"id":"d1","code":"c1","inviteExpiresAt":9},3,{"id":"d2","code":"c2"}],"alias":"A","at":4})"));
  // A device without inviteExpiresAt gets 0, and a 0 is left out again on writing, as d2 shows
  // below.
  EXPECT_EQ(*person.devices, (Devices{{"d1", "c1", 9}, {"d2", "c2", 0}}));
  const Json json = person.toJson();
  EXPECT_EQ(json["deviceCode"], "c1");
  EXPECT_EQ(json["devices"].dump(), R"([{"id":"d1","code":"c1","inviteExpiresAt":9},{"id":"d2","code":"c2"}])");
  EXPECT_EQ(json["at"], 4);
  Person back = Person::fromJson(json);
  EXPECT_EQ(back.devices, person.devices);
  EXPECT_EQ(back.deviceCode, "c1");  // mirrors the first device once written
  EXPECT_EQ(back.role, MemberRole::admin);
  EXPECT_EQ(back.kind, DeviceKind::plugin);
}

TEST(PersonJson, EnumsIdListsAndTypeErrors) {
  // Admin with a capital letter is not recognised and reads as member, and the unknown kind bot
  // reads as human.
  EXPECT_EQ(Person::fromJson(Json::parse(R"({"role":"Admin"})")).role, MemberRole::member);
  EXPECT_EQ(Person::fromJson(Json::parse(R"({"role":"viewer","kind":"bot"})")).kind, DeviceKind::human);
  // Numbers inside the id lists are turned into text, 12 into "12", but a value that is not a list
  // at all throws, as the rows below show.
  const Person grants = Person::fromJson(Json::parse(R"({"grantedAccountIds":[12,"a2"],"permGroupIds":["g1",3]})"));
  EXPECT_EQ(grants.accountGrants(), (std::vector<std::string>{"12", "a2"}));
  EXPECT_EQ(grants.permGroupIds, (std::vector<std::string>{"g1", "3"}));
  // The last row marks the limit of skipping: an entry that is an object with a bad field fails
  // the whole member.
  for (const char* bad : {R"({"grantedAccountIds":"a1"})", R"({"permGroupIds":{}})", R"({"devices":"x"})",
                          R"({"color":1.5})", R"({"alias":1})", R"({"deviceCode":false})",
                          R"({"devices":[{"inviteExpiresAt":"soon"}]})"}) {
    EXPECT_THROW(Person::fromJson(Json::parse(bad)), RecordTypeError) << bad;
  }
}

TEST(PersonCopy, DeviceCodeUpdatesFirstDevice) {
  Person person;
  person.devices = Devices{{"d1", "c1", 99}, {"d2", "c2", 5}};
  PersonChanges changes;
  changes.deviceCode = "new";
  changes.devices = Devices{{"ignored", "", 0}};  // ignored without replaceDevices
  const Person copy = person.copyWith(changes);
  // A new code goes into the first device and resets its expiry from 99 to 0, while its id and the
  // second device stay as they were.
  EXPECT_EQ(*copy.devices, (Devices{{"d1", "new", 0}, {"d2", "c2", 5}}));
  EXPECT_EQ(copy.deviceCode, "new");

  Person older;
  older.deviceCode = "old";
  const Person olderCopy = older.copyWith(changes);
  // A new code does not create a device list for a member that has none; only the older field
  // changes.
  EXPECT_FALSE(olderCopy.devices);
  EXPECT_EQ(olderCopy.deviceCode, "new");
}

TEST(PersonCopy, ReplaceAndClearDevices) {
  Person person;
  person.deviceCode = "old";
  PersonChanges replace;
  replace.replaceDevices = true;
  replace.devices = Devices{{"d3", "c3", 0}};
  const Person replaced = person.copyWith(replace);
  EXPECT_EQ(*replaced.devices, (Devices{{"d3", "c3", 0}}));
  EXPECT_EQ(replaced.deviceCode, "c3");
  // Replacing with no list given leaves no first device to mirror, so the code c3 goes away as
  // well.
  replace.devices.reset();
  EXPECT_FALSE(replaced.copyWith(replace).deviceCode);

  // A code and a replacement list are set alongside clearDevice to show that clearing overrides
  // both.
  PersonChanges clear;
  clear.clearDevice = true;
  clear.deviceCode = "ignored";
  clear.devices = Devices{{"d4", "c4", 0}};
  clear.replaceDevices = true;
  const Person cleared = replaced.copyWith(clear);
  EXPECT_FALSE(cleared.deviceCode);
  ASSERT_TRUE(cleared.devices);
  EXPECT_TRUE(cleared.devices->empty());
}

TEST(PersonCopy, NoteAliasAndOtherFields) {
  Person person;
  person.note = "n";
  person.alias = "a";
  PersonChanges changes;
  changes.note = "m";
  // The flag beats the new note m, and the alias, which the changes do not mention, is kept.
  changes.clearNote = true;
  changes.role = MemberRole::viewer;
  changes.permGroupIds = std::vector<std::string>{"g"};
  changes.changedAt = 7;
  const Person copy = person.copyWith(changes);
  EXPECT_FALSE(copy.note);
  EXPECT_EQ(copy.alias, "a");
  EXPECT_EQ(copy.role, MemberRole::viewer);
  EXPECT_EQ(copy.permGroupIds, std::vector<std::string>{"g"});
  EXPECT_EQ(copy.at, 7);
}

TEST(PersonDevices, PlaceholderAndOwnership) {
  Person owner;
  owner.role = MemberRole::owner;
  EXPECT_FALSE(owner.isPlaceholder());
  Person viewer;
  viewer.role = MemberRole::viewer;
  viewer.id = "m-3";
  // An empty code counts as no device, and the id m-3 is not taken for a device id.
  viewer.deviceCode = "";
  EXPECT_TRUE(viewer.isPlaceholder());
  // An id in the form of a device id is enough to count as a bound device, although the code is
  // still empty and there is no list.
  viewer.id = "d0123456789abcdef";  // a member made for a device
  EXPECT_FALSE(viewer.isPlaceholder());
  EXPECT_TRUE(viewer.ownsDevice("d0123456789abcdef"));
  // The member holds no key material and no usable code, so the card can match only through the
  // device id.
  const DeviceCard card{"d0123456789abcdef", "human", base64Encode(std::string(32, 'a')),
                        base64Encode(std::string(32, 'b'))};
  EXPECT_TRUE(viewer.hasCard(card));
  EXPECT_TRUE(Person{}.accountGrants().empty());
}

TEST(OwnerDeviceJson, ReadWriteAndCopy) {
  // The unknown kind tablet reads as phone, and the expiry 12.7 is cut to 12, whereas an expiry
  // given as a string throws.
  const OwnerDevice device = OwnerDevice::fromJson(
      Json::parse(R"({"id":"od-1","bookId":"b","deviceCode":"VOMA-AAAA-BBBB","kind":"tablet","inviteExpiresAt":12.7})"));
  EXPECT_EQ(device.kind, OwnerDeviceKind::phone);
  EXPECT_EQ(device.inviteExpiresAt, 12);
  EXPECT_EQ(device.toJson().dump(),
            R"({"id":"od-1","bookId":"b","deviceCode":"VOMA-AAAA-BBBB","cloudId":"","name":"","kind":"phone",)"
            R"("revoked":false,"dropped":false,"inviteExpiresAt":12})");
  OwnerDeviceChanges changes;
  changes.cloudId = "d1";
  changes.revoked = true;
  // An expiry of 0 is left out of the JSON and comes back as 0, which keeps the round trip equal.
  changes.inviteExpiresAt = 0;
  const OwnerDevice copy = device.copyWith(changes);
  EXPECT_FALSE(copy.toJson().contains("inviteExpiresAt"));
  EXPECT_EQ(OwnerDevice::fromJson(copy.toJson()), copy);
  EXPECT_THROW(OwnerDevice::fromJson(Json::parse(R"({"inviteExpiresAt":"12"})")), RecordTypeError);
  EXPECT_THROW(OwnerDevice::fromJson(Json::parse(R"({"revoked":"yes"})")), RecordTypeError);
  EXPECT_EQ(OwnerDevice::fromJson(Json::parse(R"({"kind":"desktop"})")).kind, OwnerDeviceKind::desktop);
}

TEST(DeviceProfileCopy, KeepsOtherFields) {
  const DeviceProfile profile{"Ann", "VOMA-AAAA-BBBB", "p-me"};
  DeviceProfileChanges changes;
  changes.deviceId = "d0123456789abcdef";
  EXPECT_EQ(profile.copyWith(changes), (DeviceProfile{"Ann", "VOMA-AAAA-BBBB", "d0123456789abcdef"}));
}

TEST(ComposeShortcutJson, NullsAndRoundTrip) {
  const ComposeShortcut shortcut = ComposeShortcut::fromJson(Json::parse(R"({"id":"s1","type":"income","amountCents":500})"));
  const Json json = shortcut.toJson();
  EXPECT_EQ(json.dump(), R"({"id":"s1","bookId":"","name":"","type":"income","amountCents":500,)"
                         R"("categoryId":null,"accountId":null,"toAccountId":null,"note":""})");
  EXPECT_EQ(ComposeShortcut::fromJson(json), shortcut);
  // A type that is not a string falls back to expense, but amounts are strict: 5.0 throws although
  // it is whole.
  EXPECT_EQ(ComposeShortcut::fromJson(Json::parse(R"({"type":5})")).type, TxType::expense);
  EXPECT_THROW(ComposeShortcut::fromJson(Json::parse(R"({"amountCents":5.0})")), RecordTypeError);
  EXPECT_THROW(ComposeShortcut::fromJson(Json::parse(R"({"accountId":5})")), RecordTypeError);
}

}  // namespace
}  // namespace voma
