// A cloud book's devices kept in step with its server: invitation states,
// devices the server forgot, revoked owner devices and the owner roster.
#include <gtest/gtest.h>

#include "domain/common/json.h"
#include "state/devices/book_peers.h"
#include "state/devices/tests/device_cloud_fixture.h"
#include "state/members/book_members.h"

namespace voma::tests {
namespace {

const std::string kSelf = "d00000000000000a1";

// For one-digit numbers the ids have the length of kSelf and never equal it: dev(1) ends in c1,
// kSelf in a1.
std::string dev(int n) { return "d00000000000000c" + std::to_string(n); }

MemberDevice held(int n, std::int64_t expiry) { return {dev(n), testCard(dev(n)).payload(), expiry}; }

// The id doubles as the name, and the short code is derived from the cloud id so that the two
// agree. Tests set the revoked and dropped flags themselves.
OwnerDevice ownerRecord(const std::string& id, const std::string& cloudId, std::int64_t expiry) {
  OwnerDevice record;
  record.id = id;
  record.bookId = "b1";
  record.cloudId = cloudId;
  record.deviceCode = deviceShortCode(cloudId);
  record.name = id;
  record.inviteExpiresAt = expiry;
  return record;
}

// Both helpers run the task to its end, so the expectations that follow see the settled state.
class BookPeersTest : public DeviceCloudFixture {
 protected:
  void SetUp() override {
    startOnCloudBook(kSelf);
    asOwner();
  }

  void refresh() { runToEnd(state->bookPeers().refreshOwnerPeers("b1")); }
  void dropRevoked() { runToEnd(state->bookPeers().dropRevokedPeers("b1")); }
  std::vector<OwnerDevice>& owners() { return access().ownerDevices(); }
};

// Each device stands for one case. For the member, dev(1) is pending and goes from 500 to 900,
// dev(2) is claimed and goes to 0, dev(3) is expired and leaves, dev(4) is unlisted and leaves,
// and dev(5) is listed without an invitation and stays at 0. The owner's dev(6), dev(7) and dev(8)
// repeat pending, expired and claimed.
TEST_F(BookPeersTest, InvitationStatesSettleTheMembersDevicesAndTheOwnersRecords) {
  Person bee;
  bee.id = "m-bee";
  bee.role = MemberRole::member;
  bee.at = 5;
  bee.devices = std::vector<MemberDevice>{held(1, 500), held(2, 500), held(3, 500), held(4, 0), held(5, 0)};
  access().members()["b1"].push_back(bee);
  owners() = {ownerRecord("od-p", dev(6), 100), ownerRecord("od-x", dev(7), 100), ownerRecord("od-c", dev(8), 100)};

  BookDeviceList list;
  list.adminIds = {dev(6), dev(7), dev(8)};
  // dev(4) is left out on purpose: it is the device the server no longer knows.
  list.allIds = std::set<std::string>{kSelf, dev(1), dev(2), dev(3), dev(5), dev(6), dev(7), dev(8)};
  list.invites = {{dev(1), {900, "pending"}}, {dev(2), {900, "claimed"}}, {dev(3), {900, "expired"}},
                  {dev(6), {999, "pending"}}, {dev(7), {999, "expired"}}, {dev(8), {999, "claimed"}}};
  fake->list = list;
  refresh();

  const Person after = *state->members().person("m-bee");
  // The comparison covers order too, so the kept devices must stay in their old sequence.
  const std::vector<MemberDevice> expected{held(1, 900), held(2, 0), held(5, 0)};
  EXPECT_EQ(after.boundDevices(), expected)
      << "pending takes the server's expiry, claimed none; expired and forgotten devices leave";
  EXPECT_GT(after.at, 5) << "a removal stamps the member again";
  EXPECT_TRUE(outbox->isQueued("b1", "acl"));
  ASSERT_EQ(owners().size(), 3u);
  EXPECT_EQ(owners()[0].inviteExpiresAt, 999);
  EXPECT_FALSE(owners()[0].dropped);
  EXPECT_TRUE(owners()[1].dropped) << "an expired invitation drops the record";
  EXPECT_EQ(owners()[2].inviteExpiresAt, 0);
  EXPECT_FALSE(owners()[2].dropped);
}

// The first refresh runs before a list is given to the fake, so a missing list must not be read as
// an empty one, which would take dev(1) from the member. In the second, dev(9) is an administrator
// without a record and gets one.
TEST_F(BookPeersTest, AnUnreadableListChangesNothingAndANewAdminBecomesAnOwnerDevice) {
  Person bee;
  bee.id = "m-bee";
  bee.devices = std::vector<MemberDevice>{held(1, 0)};
  access().members()["b1"].push_back(bee);
  refresh();
  EXPECT_EQ(state->members().person("m-bee")->boundDevices().size(), 1u);

  BookDeviceList list;
  list.adminIds = {dev(9)};
  list.allIds = std::set<std::string>{kSelf, dev(1), dev(9)};
  fake->list = list;
  refresh();
  ASSERT_EQ(owners().size(), 1u);
  EXPECT_EQ(owners()[0].cloudId, dev(9));
  EXPECT_EQ(owners()[0].kind, OwnerDeviceKind::phone);
  EXPECT_EQ(owners()[0].id.rfind("od-", 0), 0u);
}

// Follows one record through three steps: a refresh leaves it revoked but not dropped, a failed
// removal changes nothing, and a successful one drops it while the revoked flag stays.
TEST_F(BookPeersTest, ARevokedDeviceTheServerStillListsStaysRevokedUntilItIsTakenOff) {
  OwnerDevice revoked = ownerRecord("od-r", dev(6), 0);
  revoked.revoked = true;
  owners() = {revoked};
  BookDeviceList list;
  list.adminIds = {dev(6)};
  list.allIds = std::set<std::string>{kSelf, dev(6)};
  fake->list = list;
  refresh();
  ASSERT_EQ(owners().size(), 1u);
  EXPECT_TRUE(owners()[0].revoked);
  EXPECT_FALSE(owners()[0].dropped) << "left for the removal to try again";
  EXPECT_TRUE(state->bookPeers().knownDevices("b1").empty());

  // A roster pulled from elsewhere does not bring it back either.
  fake->removeWord = "connect";
  dropRevoked();
  EXPECT_FALSE(owners()[0].dropped) << "a failed removal is tried again next round";
  fake->removeWord.reset();
  dropRevoked();
  EXPECT_EQ(fake->removed, (std::vector<std::string>{dev(6)}));
  EXPECT_TRUE(owners()[0].dropped);
  EXPECT_TRUE(owners()[0].revoked);
}

// A revoked device comes off the server in the next round of the book, also in a
// round that only pushes (an edit's), not only in one that pulls.
TEST_F(BookPeersTest, ARoundThatOnlyPushesTakesARevokedDeviceOff) {
  OwnerDevice revoked = ownerRecord("od-r", dev(6), 0);
  revoked.revoked = true;
  owners() = {revoked};
  // The lambda lives until the end of this full expression, and runToEnd finishes the coroutine
  // within it, so the captured references stay valid.
  runToEnd([&]() -> QCoro::Task<> { co_await outbox->syncBookNow("b1", true, false); }());
  EXPECT_EQ(fake->removed, (std::vector<std::string>{dev(6)}));
  ASSERT_EQ(owners().size(), 1u);
  EXPECT_TRUE(owners()[0].dropped);
}

// Three records give a roster of two: this device comes first and its own record od-self is not
// listed again, od-a follows, and the dropped od-gone is left out.
TEST_F(BookPeersTest, TheRosterNamesThisDeviceAndTheKeptOwnerDevices) {
  owners() = {ownerRecord("od-a", dev(1), 0), ownerRecord("od-self", kSelf, 0), ownerRecord("od-gone", dev(2), 0)};
  owners()[2].dropped = true;
  // The blanks around the name show that the roster trims it.
  access().members()["b1"][0].name = "  Ann ";
  std::vector<Json> roster = state->bookPeers().ownerRoster("b1");
  ASSERT_EQ(roster.size(), 2u);
  EXPECT_EQ(roster[0]["id"], kSelf);
  EXPECT_EQ(roster[0]["name"], "Ann");
  EXPECT_EQ(roster[0]["kind"], "desktop");
  EXPECT_EQ(roster[1]["id"], dev(1));

  access().joined().insert("b1");
  state->device.name = "Laptop";
  roster = state->bookPeers().ownerRoster("b1");
  EXPECT_EQ(roster[0]["name"], "Laptop") << "a joined book names this device by its own name";

  // Back on the placeholder id, the roster is empty although od-a is still kept.
  state->device.deviceId = "p-me";
  EXPECT_TRUE(state->bookPeers().ownerRoster("b1").empty()) << "no identity, no roster";
}

}  // namespace
}  // namespace voma::tests
