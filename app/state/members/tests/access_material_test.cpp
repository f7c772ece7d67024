// The access material a cloud book hands the sync layer, taken from the state.
#include "domain/pairing/device_code.h"
#include "domain/sync/access_material.h"
#include "domain/sync/member_access.h"
#include "state/app_state_sync_host.h"
#include "state/tests/owned_cloud_book.h"
#include "state/members/book_members.h"

namespace voma::tests {
namespace {

// Checks the access material that a cloud book's members and groups produce for the sync layer:
// the rights planned per device, what a push round carries and a pull leaves out, document grants,
// the access fingerprint and the keying of accounts. Each test starts from `withBook`, changes one
// thing through the members or the sync state, and asks again. Expected ids come from that
// fixture, where acc-1 is the staff group's account and each access list is named after its
// device.
const std::string kKey32 = std::string(43, 'A') + "=";

// The same id goes into the binding and into its card, so a plan entry can be matched by
// `card.deviceId`.
MemberDevice boundDevice(const std::string& id) {
  return MemberDevice{id, DeviceCard{id, "human", kKey32, kKey32}.payload(), 0};
}

// The alias is left unset, which lets the fingerprint test add one as a real change.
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
  // The owned cloud book with a staff member, a manager and a second device of the owner.
  AppState& withBook() {
    // Loading comes first, since the next line dereferences `state`.
    loadState();
    AppState& s = putOwnedCloudBook(*state, access());
    // Four devices over three members, one of them this device, leave three to plan. The tests
    // index plan and members by this order.
    s.members().setMembers("b1", {member(kSelfDevice, MemberRole::owner, {}, {boundDevice(kSelfDevice), boundDevice("d00000000000000b1")}),
                        member("m-1", MemberRole::member, {"g-staff"}, {boundDevice("d00000000000000c1")}),
                        member("m-2", MemberRole::member, {"g-manage"}, {boundDevice("d00000000000000d1")})});
    return s;
  }
};

TEST_F(AccessMaterialTest, EveryOtherDeviceIsPlannedWithItsMembersRights) {
  AppState& s = withBook();
  const std::vector<MemberAccess> plan = s.members().memberAccessPlan("b1");
  ASSERT_EQ(plan.size(), 3u);  // this device is never among them
  const MemberAccess& phone = plan[0];
  EXPECT_EQ(phone.card.deviceId, "d00000000000000b1");
  EXPECT_EQ(phone.bookCap, "admin");
  EXPECT_TRUE(phone.allAccounts);
  EXPECT_TRUE(phone.administers);
  // The owner's second phone administers the book, so it must be able to open the members' access
  // lists as well.
  EXPECT_TRUE(phone.sharedAclIds.count("acl-d00000000000000c1"));
  const MemberAccess& staff = plan[1];
  EXPECT_EQ(staff.memberId, "m-1");
  EXPECT_EQ(staff.bookCap, "write");
  EXPECT_EQ(staff.accountGrants, (std::vector<GrantRow>{{"write", "acc-1"}}));
  EXPECT_EQ(staff.accountScope, (std::set<std::string>{"acc-1"}));
  // Staff do not administer the book, so no list is shared with them.
  EXPECT_TRUE(staff.sharedAclIds.empty());
  const MemberAccess& manager = plan[2];
  EXPECT_EQ(manager.bookCap, "sub-admin");
  EXPECT_TRUE(manager.administers);
  EXPECT_EQ(manager.sharedAclIds, (std::set<std::string>{"acl-d00000000000000c1", "acl-d00000000000000d1"}));

  // A device that does not manage the book registers nobody.
  s.members().setMembers("b1", {member(kSelfDevice, MemberRole::member, {"g-staff"}, {boundDevice(kSelfDevice)})});
  // This device is now plain staff, so the plan is empty even for the device it runs on.
  EXPECT_TRUE(s.members().memberAccessPlan("b1").empty());
}

TEST_F(AccessMaterialTest, ThePushPhaseCarriesTheOwnersListTheMembersAndTheirRegistrations) {
  AppState& s = withBook();
  StateSyncHost host(s);
  const SyncBookArgs push = host.roundArgs("b1", CloudSyncPhase::push);
  ASSERT_TRUE(push.aclPlain);
  // One list and one registration for each of the three other devices, matching the plan above.
  EXPECT_EQ(push.memberAcls.size(), 3u);
  EXPECT_EQ(push.memberAccess.size(), 3u);
  const SyncBookArgs pull = host.roundArgs("b1", CloudSyncPhase::pull);
  EXPECT_FALSE(pull.aclPlain);
  EXPECT_TRUE(pull.memberAccess.empty());
}

TEST_F(AccessMaterialTest, ThePushHandsTheMembersListsAndEveryAccountToCatalogReaders) {
  AppState& s = withBook();
  StateSyncHost host(s);
  // Two accounts and the lists of the staff and manager devices make four ids. The list of the
  // owner's second phone is not among them.
  EXPECT_EQ(host.roundArgs("b1", CloudSyncPhase::push).sharedKeyIds,
            (std::set<std::string>{"acc-1", "acc-2", "acl-d00000000000000c1", "acl-d00000000000000d1"}));
  EXPECT_TRUE(host.roundArgs("b1", CloudSyncPhase::pull).sharedKeyIds.empty());
  // A member who neither owns nor manages the book hands no keys on.
  s.members().setMembers("b1", {member(kSelfDevice, MemberRole::member, {"g-staff"}, {boundDevice(kSelfDevice)})});
  EXPECT_TRUE(host.roundArgs("b1", CloudSyncPhase::push).sharedKeyIds.empty());
}

TEST_F(AccessMaterialTest, AClosedDocumentStaysWritableForItsMembersWhileItsFilesUpload) {
  AppState& s = withBook();
  BookDoc doc;
  doc.id = "doc-1";
  doc.bookId = "b1";
  doc.status = BookDocStatus::done;
  doc.applicantId = "m-1";
  doc.files = {TxFile{"f-1", "receipt.jpg", 10, "image/jpeg"}};
  access().docs() = {doc};
  // Records the document as synced in its present form, under "doc:" plus its id.
  s.members().noteSyncedDocs("b1", {{"doc:doc-1", docSyncDigest(doc)}});
  // Builds the plan afresh on every call, so the second check sees the upload queued in between.
  // Without an m-1 entry it returns an empty list, which fails both comparisons.
  const auto grantOfStaff = [&] {
    for (const MemberAccess& each : s.members().memberAccessPlan("b1")) {
      if (each.memberId == "m-1") return each.docGrants;
    }
    return std::vector<GrantRow>{};
  };
  EXPECT_EQ(grantOfStaff(), (std::vector<GrantRow>{{"read", "doc-1"}}));
  // The waiting upload alone turns the grant from "read" to "write"; the document's status stays
  // done.
  access().sync().wantUpload("b1", "doc-1", doc.files);
  ASSERT_FALSE(access().sync().uploadsOf("b1").empty());
  EXPECT_EQ(grantOfStaff(), (std::vector<GrantRow>{{"write", "doc-1"}}));
}

TEST_F(AccessMaterialTest, TheFingerprintMovesWithAMembersAliasAndNotWithAnEntry) {
  AppState& s = withBook();
  const std::string before = s.members().accessPrint("b1");
  Tx tx;
  tx.id = "t-1";
  tx.bookId = "b1";
  s.transactions.push_back(tx);
  EXPECT_EQ(s.members().accessPrint("b1"), before);
  std::vector<Person> members = s.members().membersOf("b1");
  // Index 1 is m-1 in the fixture's order. The edit is made on a local copy and takes effect only
  // through `setMembers`.
  members[1].alias = "Ann";
  s.members().setMembers("b1", members);
  EXPECT_NE(s.members().accessPrint("b1"), before);
}

TEST_F(AccessMaterialTest, AnAccountAnotherManagerAddedIsNotKeyedHereUntilItsKeyArrives) {
  AppState& s = withBook();
  OpRecord added;
  added.scope = "account";
  added.action = "add";
  added.subjectId = "acc-2";
  // This is the manager's device, not this one, which is why acc-2 waits for its key while acc-1,
  // with no such record, is keyed at once.
  added.deviceId = "d00000000000000d1";
  access().records()["b1"] = {added};
  EXPECT_FALSE(s.members().keysAccount("b1", "acc-2"));
  EXPECT_TRUE(s.members().keysAccount("b1", "acc-1"));
  // Noting the bucket as keyed is enough; the record of the other device's addition stays in
  // place.
  s.members().noteKeyedBuckets("b1", {"acc-2"});
  EXPECT_TRUE(s.members().keysAccount("b1", "acc-2"));
}

}  // namespace
}  // namespace voma::tests
