// Access lists as a member's device applies them.
#include "state/sync/pulled/tests/pulled_face_fixture.h"
#include "state/members/book_members.h"

namespace voma::tests {
namespace {

// Applies acl_put records to book b1 and checks the accounts, groups, members, merchants and
// history they leave in the state. SetUp makes this device a plain member whose only group is
// pg-manage, so its right to manage the book hangs on that group's manageLedger flag. Tests switch
// that flag on groups()[0], or replace the member list, to change who is receiving the list. Each
// record goes through apply() into the one batch the base fixture opened, so a second apply meets
// whatever the first one left behind.
class PulledAclTest : public PulledFaceFixture {
 protected:
  // The base SetUp has to run first: it loads the state and lists this device as the owner of b1,
  // and the assignments below replace that with the member's view.
  void SetUp() override {
    PulledFaceFixture::SetUp();
    // This device is a member who manages the book through its group.
    PermissionGroup manager;
    manager.id = "pg-manage";
    manager.bookId = "b1";
    manager.name = "Manage";
    manager.manageLedger = true;
    manager.allAccounts = true;
    access().groups() = {manager};
    Person owner;
    owner.id = "p-owner";
    owner.role = MemberRole::owner;
    Person me;
    me.id = s().device.deviceId;
    me.role = MemberRole::member;
    me.permGroupIds = {"pg-manage"};
    // The order matters to tests that index this list: slot 0 is the owner and slot 1 is this
    // device.
    access().members()["b1"] = {owner, me};
  }

  std::string meId() { return s().device.deviceId; }

  // Builds a group without a stamp. With manage left at its default the record says manageLedger
  // false outright, so a pulled pg-manage built this way takes the right away.
  static Json group(const std::string& id, const std::string& name, bool manage = false) {
    return Json{{"id", id}, {"bookId", "b1"}, {"name", name}, {"manageLedger", manage}};
  }
};

// The deletion of acc-1 is filed in the history but not acted on, since the list is addressed to
// another member: acc-1 stays, acc-2 is not added and pg-manage keeps its name.
TEST_F(PulledAclTest, AListForAnotherMemberBringsOnlyItsChangeRecords) {
  addAccount("acc-1", 0, "Held");
  const Json record{{"kind", "acl_put"},
                    {"memberId", "p-someone-else"},
                    {"records", Json::array({deletion("rec-9", "account", "acc-1")})},
                    {"accounts", Json::array({Json{{"id", "acc-2"}, {"name", "Theirs"}}})},
                    {"permGroups", Json::array({group("pg-manage", "Renamed")})}};
  apply(record);
  EXPECT_EQ(accountIds(), std::vector<std::string>{"acc-1"});
  EXPECT_EQ(s().members().groupsOf("b1")[0].name, "Manage");
  EXPECT_EQ(access().records()["b1"].size(), 1u);
}

TEST_F(PulledAclTest, AccountsAreAddedOrRemovedByTombstonesButAHeldOneNeverChanges) {
  addAccount("acc-held", 10, "Held");
  addAccount("acc-gone", 10, "Gone");
  // One account for each outcome. acc-held keeps its name although the pulled stamp 99 beats its
  // 10, acc-gone goes through rec-1, and acc-new is added. acc-dead is listed and deleted in the
  // same record, so the deletion wins. acc-other names book b2 and acc-odd has a number for its
  // book, so both are left out.
  const Json record{
      {"kind", "acl_put"},
      {"records", Json::array({deletion("rec-1", "account", "acc-gone"), deletion("rec-2", "account", "acc-dead")})},
      {"accounts", Json::array({Json{{"id", "acc-held"}, {"name", "Renamed"}, {"at", 99}},
                                Json{{"id", "acc-new"}, {"name", "New"}},
                                Json{{"id", "acc-dead"}, {"name", "Deleted"}},
                                Json{{"id", "acc-other"}, {"bookId", "b2"}, {"name", "Foreign"}},
                                Json{{"id", "acc-odd"}, {"bookId", 4}, {"name", "No book"}}})}};
  apply(record);  // no "memberId": a list for this device
  // A new account goes in front of those already held, which is why acc-held is read at index 1
  // below.
  EXPECT_EQ(accountIds(), (std::vector<std::string>{"acc-new", "acc-held"}));
  EXPECT_EQ(s().accounts[1].name, "Held");
}

TEST_F(PulledAclTest, AProtectedAccountKeyKeepsThatAccountOut) {
  // Protection works for a single account under the key "account:" plus its id, so the rest of a
  // list would still apply.
  protect({"account:acc-new"});
  apply(Json{{"kind", "acl_put"}, {"accounts", Json::array({Json{{"id", "acc-new"}, {"name", "New"}}})}});
  EXPECT_TRUE(s().accounts.empty());
}

TEST_F(PulledAclTest, GroupsAreReplacedOrAddedAndTheMembersRightsFollow) {
  PermissionGroup kept;
  kept.id = "pg-kept";
  kept.bookId = "b1";
  kept.name = "Kept";
  access().groups().push_back(kept);
  // pg-kept is missing from this list and still survives, because groups are merged by id rather
  // than the table being replaced. pg-manage keeps its place under its new name and the others are
  // appended.
  const Json record{{"kind", "acl_put"},
                    {"memberId", meId()},
                    {"permGroups", Json::array({group("pg-manage", "Manage v2", true), group("pg-view", "View"),
                                                Json{{"id", "pg-foreign"}, {"bookId", "b2"}, {"name", "Foreign"}}})},
                    {"members", Json::array({Json{{"id", meId()},
                                                  {"role", "member"},
                                                  {"permGroupIds", {"pg-view", "pg-manage"}},
                                                  {"grantedAccountIds", {"acc-1"}}}})}};
  apply(record);
  std::vector<std::string> names;
  for (const PermissionGroup& g : s().members().groupsOf("b1")) names.push_back(g.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Manage v2", "Kept", "View", "Foreign"}));
  // The bookId b2 inside pg-foreign is overridden with b1. Accounts in an access list behave
  // differently: one that names another book is dropped.
  EXPECT_TRUE(s().members().groupsOf("b2").empty()) << "a group in this list belongs to this book";
  const Person me = s().members().meOf("b1");
  EXPECT_EQ(me.permGroupIds, (std::vector<std::string>{"pg-view", "pg-manage"}));
  EXPECT_EQ(me.accountGrants(), std::vector<std::string>{"acc-1"});
}

TEST_F(PulledAclTest, LosingTheManageRightDropsAQueuedCatalogUnlessEditsWait) {
  const Json demoted{{"kind", "acl_put"},
                     {"permGroups", Json::array({group("pg-manage", "Manage", false)})}};
  struct Case {
    const char* what;
    bool edits;
    bool dropped;
  };
  const Case cases[] = {{"no edits pending", false, true}, {"edits pending", true, false}};
  // The apply at the end of each round clears the manage right and may log a call, so both are set
  // back before the next case.
  for (const Case& c : cases) {
    access().groups()[0].manageLedger = true;
    sync->calls.clear();
    sync->catalogEdits = c.edits;
    apply(demoted);
    EXPECT_FALSE(s().members().managesBook("b1")) << c.what;
    // The whole call list is compared, so the dropped case needs exactly one dequeue, of the key
    // "catalog" and nothing else.
    EXPECT_EQ(sync->calls == std::vector<std::string>{"dequeue b1 catalog"}, c.dropped) << c.what;
  }
  sync->calls.clear();
  access().groups()[0].manageLedger = true;
  apply(Json{{"kind", "acl_put"}, {"permGroups", Json::array({group("pg-manage", "Manage", true)})}});
  EXPECT_TRUE(sync->calls.empty()) << "a manager keeps its catalog";
}

TEST_F(PulledAclTest, TheOwnersDeviceNeverTakesItsOwnRightsFromAList) {
  Person me = access().members()["b1"][1];
  me.role = MemberRole::owner;
  // Makes this device the sole owner while it still carries pg-manage, so the empty permGroupIds
  // in the list below would show as a lost group if it were taken.
  access().members()["b1"] = {me};
  apply(Json{{"kind", "acl_put"},
             {"permGroups", Json::array({group("pg-manage", "Renamed")})},
             {"members", Json::array({Json{{"id", meId()}, {"role", "member"}, {"permGroupIds", Json::array()}}})},
             {"accounts", Json::array({Json{{"id", "acc-new"}, {"name", "New"}}})}});
  EXPECT_EQ(s().members().meOf("b1").permGroupIds, std::vector<std::string>{"pg-manage"});
  EXPECT_EQ(accountIds(), std::vector<std::string>{"acc-new"}) << "accounts are still taken";
}

TEST_F(PulledAclTest, AMemberWithoutTheCatalogTakesItsTablesFromTheListUntilTheCatalogArrives) {
  // The list's merchants are taken only while the device neither manages the book nor has received
  // a catalog, so the right is removed first.
  access().groups()[0].manageLedger = false;
  auto withMerchant = [](const std::string& id) {
    return Json{{"kind", "acl_put"}, {"merchants", Json::array({Json{{"id", id}, {"name", id}}})}};
  };
  apply(withMerchant("mer-1"));
  ASSERT_EQ(s().merchants.size(), 1u);
  // A catalog entry carrying nothing but features is enough to count as the catalog's arrival.
  // From then on the list's merchants are ignored: mer-2 is not added and mer-1 is not removed.
  apply(Json{{"kind", "catalog_put"}, {"entryKey", "catalog/features"}, {"features", BookFeatures{}.toJson()}});
  apply(withMerchant("mer-2"));
  ASSERT_EQ(s().merchants.size(), 1u);
  EXPECT_EQ(s().merchants[0].id, "mer-1");
}

TEST_F(PulledAclTest, AProtectedListBringsOnlyItsChangeRecords) {
  // The key "acl" holds back the list as a whole, though the record has no memberId and so is
  // meant for this device. Its change records are filed all the same.
  protect({"acl"});
  apply(Json{{"kind", "acl_put"},
             {"records", Json::array({deletion("rec-1", "book", "x")})},
             {"accounts", Json::array({Json{{"id", "acc-new"}, {"name", "New"}}})}});
  EXPECT_TRUE(s().accounts.empty());
  EXPECT_EQ(access().records()["b1"].size(), 1u);
}

}  // namespace
}  // namespace voma::tests
