// The access material a cloud book hands the sync layer, taken from the state.
#include "domain/pairing/device_code.h"
#include "domain/sync/access_material.h"
#include "domain/sync/member_access.h"
#include "state/app_state_sync_host.h"
#include "state/tests/state_fixture.h"

namespace voma::tests {
namespace {

// Checks what the state gives the sync layer about the other devices of a book: the plan of rights
// per device, the arguments of a push and of a pull, the fingerprint of the access data and which
// accounts are keyed here. Each test starts from the book that withBook builds, changes members,
// entries or records through the state, and asks again.
const std::string kSelf = "d0123456789abcdef";
// 43 characters and one pad sign make 44, the Base64 length of 32 bytes.
const std::string kKey32 = std::string(43, 'A') + "=";

// The id goes into both the device and its card, so a planned row can be matched by its card's
// deviceId.
MemberDevice boundDevice(const std::string& id) {
  return MemberDevice{id, DeviceCard{id, "human", kKey32, kKey32}.payload(), 0};
}

Person member(const std::string& id, MemberRole role, std::vector<std::string> groups,
              std::vector<MemberDevice> devices) {
  Person p;
  p.id = id;
  p.name = id;
  p.role = role;
  p.permGroupIds = std::move(groups);
  p.devices = std::move(devices);
  return p;
}

class AccessMaterialTest : public StateFixture {
 protected:
  // A cloud book "b1" this device owns, with a staff group reaching one account
  // and a manager group, and members on each.
  AppState& withBook() {
    AppState& s = loadState();
    s.device = DeviceProfile{"Kim", "VOMA-AAAA-BBBB", kSelf};
    Book b1;
    b1.id = "b1";
    b1.mode = BookMode::private_;
    b1.serverUrl = "https://sync.example";
    b1.tlsPin = std::string(64, 'a');
    s.books = {b1};
    s.currentBookId = "b1";
    access().loaded() = {"b1"};
    for (const std::string id : {"acc-1", "acc-2"}) {
      Account a;
      a.id = id;
      a.bookId = "b1";
      a.name = id;
      s.accounts.push_back(a);
    }
    PermissionGroup staff;
    staff.id = "g-staff";
    staff.bookId = "b1";
    staff.name = "Staff";
    staff.accountIds = {"acc-1"};
    staff.addExpense = true;
    // Copied once the account and the expense right are set, so both groups reach acc-1 only and
    // differ in id, name and manageLedger.
    PermissionGroup managers = staff;
    managers.id = "g-manage";
    managers.name = "Managers";
    managers.manageLedger = true;
    access().groups() = {staff, managers};
    // The order matters, as the tests read the plan by index: with this device left out, the
    // devices ending in b1, c1 and d1 come at 0, 1 and 2.
    s.setMembers("b1", {member(kSelf, MemberRole::owner, {}, {boundDevice(kSelf), boundDevice("d00000000000000b1")}),
                        member("m-1", MemberRole::member, {"g-staff"}, {boundDevice("d00000000000000c1")}),
                        member("m-2", MemberRole::member, {"g-manage"}, {boundDevice("d00000000000000d1")})});
    return s;
  }
};

TEST_F(AccessMaterialTest, EveryOtherDeviceIsPlannedWithItsMembersRights) {
  AppState& s = withBook();
  const std::vector<MemberAccess> plan = s.memberAccessPlan("b1");
  ASSERT_EQ(plan.size(), 3u);  // this device is never among them
  const MemberAccess& phone = plan[0];
  EXPECT_EQ(phone.card.deviceId, "d00000000000000b1");
  EXPECT_EQ(phone.bookCap, "admin");
  EXPECT_TRUE(phone.allAccounts);
  EXPECT_TRUE(phone.administers);
  EXPECT_TRUE(phone.sharedAclIds.count("acl-d00000000000000c1"));
  const MemberAccess& staff = plan[1];
  EXPECT_EQ(staff.memberId, "m-1");
  EXPECT_EQ(staff.bookCap, "write");
  EXPECT_EQ(staff.accountGrants, (std::vector<GrantRow>{{"write", "acc-1"}}));
  EXPECT_EQ(staff.accountScope, (std::set<std::string>{"acc-1"}));
  EXPECT_TRUE(staff.sharedAclIds.empty());
  const MemberAccess& manager = plan[2];
  EXPECT_EQ(manager.bookCap, "sub-admin");
  EXPECT_TRUE(manager.administers);
  // The manager's set holds the staff device and the manager's own, but not the owner's second
  // device.
  EXPECT_EQ(manager.sharedAclIds, (std::set<std::string>{"acl-d00000000000000c1", "acl-d00000000000000d1"}));

  // A device that does not manage the book registers nobody.
  s.setMembers("b1", {member(kSelf, MemberRole::member, {"g-staff"}, {boundDevice(kSelf)})});
  EXPECT_TRUE(s.memberAccessPlan("b1").empty());
}

TEST_F(AccessMaterialTest, ThePushPhaseCarriesTheOwnersListTheMembersAndTheirRegistrations) {
  AppState& s = withBook();
  StateSyncHost host(s);
  // Only the push phase fills the access lists. The three registrations are the owner's second
  // device and one device for each other member.
  const SyncBookArgs push = host.roundArgs("b1", CloudSyncPhase::push);
  ASSERT_TRUE(push.aclPlain);
  EXPECT_EQ(push.memberAcls.size(), 3u);
  EXPECT_EQ(push.memberAccess.size(), 3u);
  const SyncBookArgs pull = host.roundArgs("b1", CloudSyncPhase::pull);
  EXPECT_FALSE(pull.aclPlain);
  EXPECT_TRUE(pull.memberAccess.empty());
}

TEST_F(AccessMaterialTest, TheFingerprintMovesWithAMembersAliasAndNotWithAnEntry) {
  AppState& s = withBook();
  const std::string before = s.accessPrint("b1");
  Tx tx;
  tx.id = "t-1";
  tx.bookId = "b1";
  s.transactions.push_back(tx);
  EXPECT_EQ(s.accessPrint("b1"), before);
  // A copy is edited and handed back through setMembers. Index 1 is m-1, and the alias is the only
  // thing that changes.
  std::vector<Person> members = s.membersOf("b1");
  members[1].alias = "Ann";
  s.setMembers("b1", members);
  EXPECT_NE(s.accessPrint("b1"), before);
}

TEST_F(AccessMaterialTest, AnAccountAnotherManagerAddedIsNotKeyedHereUntilItsKeyArrives) {
  AppState& s = withBook();
  OpRecord added;
  added.scope = "account";
  added.action = "add";
  added.subjectId = "acc-2";
  // The device that added acc-2 belongs to the manager m-2, not to this one. No record names
  // acc-1, so it counts as keyed from the start, while acc-2 has to wait for noteKeyedBuckets.
  added.deviceId = "d00000000000000d1";
  access().records()["b1"] = {added};
  EXPECT_FALSE(s.keysAccount("b1", "acc-2"));
  EXPECT_TRUE(s.keysAccount("b1", "acc-1"));
  s.noteKeyedBuckets("b1", {"acc-2"});
  EXPECT_TRUE(s.keysAccount("b1", "acc-2"));
}

}  // namespace
}  // namespace voma::tests
