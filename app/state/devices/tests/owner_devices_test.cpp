// The owner's further devices and taking a device from a member: what the
// server is asked, what the book keeps, and every refusal changing nothing.
#include <gtest/gtest.h>

#include "state/devices/owner_device_desk.h"
#include "state/devices/tests/device_cloud_fixture.h"
#include "state/members/book_members.h"

namespace voma::tests {
namespace {

// Revokes the owner's further devices, takes devices from members and refreshes owner device
// records, with the device fake standing in for the server. Each action goes through the owner
// device desk, and its answer is compared with three places: the fake's list of removed ids, the
// book's members and its operation records. A word from the server has to come back unchanged and
// leave the book as it was. The fake lists an id as removed only when it has no word to answer, so
// a refused removal leaves that list empty.
const std::string kSelf = "d00000000000000a1";
const std::string kPhone = "d00000000000000b2";
const std::string kMemberDevice = "d00000000000000c3";

class OwnerDevicesTest : public DeviceCloudFixture {
 protected:
  void SetUp() override {
    // startOnCloudBook runs the base SetUp itself, so it is not called here. The members are put
    // in after start-up has bound kSelf, so the owner entry carries the id the state already uses.
    AppState& s = startOnCloudBook(kSelf);
    ASSERT_EQ(s.device.deviceId, kSelf) << "start-up binds the identity";
    Person owner;
    owner.id = kSelf;
    owner.role = MemberRole::owner;
    owner.devices = std::vector<MemberDevice>{{kSelf, testCard(kSelf).payload(), 0},
                                              {kPhone, testCard(kPhone).payload(), 0}};
    Person bee;
    bee.id = "m-bee";
    bee.name = "Bee";
    bee.role = MemberRole::member;
    bee.devices = std::vector<MemberDevice>{{kMemberDevice, testCard(kMemberDevice).payload(), 0}};
    access().members()["b1"] = {owner, bee};
  }

  // The short code is always the phone's, while the cloud id varies: an empty one forces the desk
  // to look the device up by its code in the server's list.
  OwnerDevice phoneRecord(const std::string& cloudId) {
    OwnerDevice record;
    record.id = "od-1";
    record.bookId = "b1";
    record.deviceCode = testCard(kPhone).shortCode();
    record.cloudId = cloudId;
    record.name = "Phone";
    return record;
  }

  CloudWord revoke(const std::string& id) { return resultOf(state->ownerDeviceDesk().revokeOwnerDevice(id)); }
  CloudWord removeDevice(const std::string& deviceId, const std::string& memberId, const std::string& code = {}) {
    return resultOf(state->ownerDeviceDesk().removeMemberDevice(deviceId, memberId, code));
  }
  Person memberOf(const std::string& id) { return *state->members().person(id); }
  std::size_t recordCount() { return access().opRecords()["b1"].size(); }
};

TEST_F(OwnerDevicesTest, RevokingSettlesTheRecordByItsCloudIdAndTheServersWord) {
  // Revoked means the server removed the device; dropped means the record is settled. With an
  // empty cloud id and a list holding only kMemberDevice, no code matches, so the record is
  // dropped but not revoked, nothing is removed and the owner keeps the phone.
  struct Case {
    const char* what;
    std::string cloudId;
    std::optional<std::vector<std::string>> listed;
    CloudWord serverWord;
    CloudWord result;
    bool revoked, dropped;
    std::vector<std::string> removed;
  };
  const Case cases[] = {
      {"a known cloud id is taken off the server", kPhone, std::nullopt, std::nullopt, std::nullopt, true, true, {kPhone}},
      {"an unknown id is found by the short code", "", std::vector<std::string>{kMemberDevice, kPhone}, std::nullopt,
       std::nullopt, true, true, {kPhone}},
      {"no listed device has the code: only dropped", "", std::vector<std::string>{kMemberDevice}, std::nullopt,
       std::nullopt, false, true, {}},
      {"the list cannot be read", "", std::nullopt, std::nullopt, "connect", false, false, {}},
      {"the server refuses", kPhone, std::nullopt, "forbidden", "forbidden", false, false, {}},
  };
  for (const Case& c : cases) {
    // Each row needs a fresh state and fake, because a successful revocation unbinds the phone and
    // adds to the removed list.
    SetUp();
    fake->ids = c.listed;
    fake->removeWord = c.serverWord;
    access().ownerDevices() = {phoneRecord(c.cloudId)};
    const std::size_t recordsBefore = recordCount();
    EXPECT_EQ(revoke("od-1"), c.result) << c.what;
    // The record stays in the list even once dropped, so front() is valid in every row.
    const OwnerDevice after = access().ownerDevices().front();
    EXPECT_EQ(after.revoked, c.revoked) << c.what;
    EXPECT_EQ(after.dropped, c.dropped) << c.what;
    EXPECT_EQ(fake->removed, c.removed) << c.what;
    // Settling the record writes one operation record, also when no device was removed; a failed
    // attempt writes none.
    EXPECT_EQ(recordCount(), recordsBefore + (c.dropped ? 1 : 0)) << c.what;
    EXPECT_EQ(memberOf(kSelf).ownsDevice(kPhone), !c.revoked) << c.what << ": a revoked device leaves the owner";
  }
}

TEST_F(OwnerDevicesTest, RevokingRefusesWhatItMayNotTouch) {
  access().ownerDevices() = {phoneRecord(kPhone)};
  EXPECT_EQ(revoke("od-missing"), "missing");
  access().ownerDevices()[0].cloudId = kSelf;
  EXPECT_EQ(revoke("od-1"), "missing") << "this device is never revoked from here";
  // The cloud id is still kSelf, which was refused just above, so the empty answer shows that the
  // dropped flag is looked at first.
  access().ownerDevices()[0].dropped = true;
  EXPECT_EQ(revoke("od-1"), std::nullopt) << "already dropped: nothing to do";
  EXPECT_TRUE(fake->removed.empty());
  // A fresh record is needed here, as a dropped one would answer with success before the right to
  // revoke could matter.
  access().ownerDevices() = {phoneRecord(kPhone)};
  asMember({});
  EXPECT_EQ(revoke("od-1"), "forbidden");
  EXPECT_FALSE(access().ownerDevices()[0].revoked);
}

TEST_F(OwnerDevicesTest, RemovingAMembersDeviceTakesItOffTheServerFirst) {
  const std::size_t before = recordCount();
  EXPECT_EQ(removeDevice(kMemberDevice, "m-bee"), std::nullopt);
  EXPECT_EQ(fake->removed, (std::vector<std::string>{kMemberDevice}));
  EXPECT_TRUE(memberOf("m-bee").boundDevices().empty());
  ASSERT_EQ(recordCount(), before + 1);
  // The operation record names the member, not the device, so the text is "Bee".
  EXPECT_EQ(access().opRecords()["b1"].back().action, "delete");
  EXPECT_EQ(access().opRecords()["b1"].back().text, "Bee");
  EXPECT_TRUE(outbox->isQueued("b1", "acl"));
}

TEST_F(OwnerDevicesTest, RemovingAMembersDeviceRefusesWithoutChangingAnything) {
  struct Case {
    const char* what;
    std::string deviceId, memberId, code;
    CloudWord serverWord;
    CloudWord result;
  };
  // The phone in the fourth row is a real device, but it is bound to the owner, so asking for it
  // under Bee is "missing".
  const Case cases[] = {
      {"neither id nor code", "", "m-bee", "", std::nullopt, "invalid"},
      {"the owner's own cloud device", kSelf, kSelf, "", std::nullopt, "invalid"},
      {"no such member", kMemberDevice, "m-nobody", "", std::nullopt, "missing"},
      {"the member has no such device", kPhone, "m-bee", "", std::nullopt, "missing"},
      {"the server refuses", kMemberDevice, "m-bee", "", "connect", "connect"},
  };
  for (const Case& c : cases) {
    // Set for each row because the fixture is shared; only the last row gets as far as a server
    // refusal.
    fake->removeWord = c.serverWord;
    const std::vector<Person> before = state->members().membersOf("b1");
    EXPECT_EQ(removeDevice(c.deviceId, c.memberId, c.code), c.result) << c.what;
    EXPECT_EQ(state->members().membersOf("b1"), before) << c.what;
  }
  // The fake still answers "connect" from the last row, so "forbidden" shows that the right is
  // checked before the server is asked.
  asMember({});
  EXPECT_EQ(removeDevice(kMemberDevice, "m-bee"), "forbidden");
}

TEST_F(OwnerDevicesTest, AnOwnerDeviceRecordIsRefreshedInPlaceByItsShortCode) {
  // With no cloud id the old record can be matched only by its short code, and the desktop kind
  // lets the change to phone be seen.
  OwnerDevice old = phoneRecord("");
  old.kind = OwnerDeviceKind::desktop;
  access().ownerDevices() = {old};
  const std::optional<OwnerDevice> added = state->ownerDeviceDesk().addOwnerDevice("b1", testCard(kPhone).payload(), 77, "  ");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->id, "od-1");
  EXPECT_EQ(added->name, "Phone") << "no typed name keeps the old one";
  EXPECT_EQ(added->kind, OwnerDeviceKind::phone);
  EXPECT_EQ(added->cloudId, kPhone);
  EXPECT_EQ(added->inviteExpiresAt, 77);
  ASSERT_EQ(access().ownerDevices().size(), 1u);
  EXPECT_FALSE(state->ownerDeviceDesk().addOwnerDevice("b1", testCard(kSelf).payload(), 0, "Me")) << "this device's own card";
  EXPECT_FALSE(state->ownerDeviceDesk().addOwnerDevice("b1", "not a card", 0, "X"));
  // Changed last, with a card not used before, so the refusal can come only from the book being
  // local.
  state->books[0].mode = BookMode::local;
  EXPECT_FALSE(state->ownerDeviceDesk().addOwnerDevice("b1", testCard("d00000000000000e5").payload(), 0, "X")) << "a local book";
}

}  // namespace
}  // namespace voma::tests
