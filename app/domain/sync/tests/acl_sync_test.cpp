// What one member's devices see of a book: everything for the owner, a narrowed
// view for anyone else.
#include <gtest/gtest.h>

#include "domain/access/doc_pipeline.h"
#include "domain/access/permission_group.h"
#include "domain/common/json.h"
#include "domain/money/fx.h"
#include "domain/records/account.h"
#include "domain/records/book_features.h"
#include "domain/records/merchant.h"
#include "domain/records/person.h"
#include "domain/sync/acl_sync.h"

namespace voma {
namespace {

// Holds the lists aclSyncPlain takes, so that a test can alter one and ask again for any member's
// view. Features and exchange rates are left at their defaults, and no records are passed.
struct AclBook {
  std::vector<Account> accounts;
  std::vector<PermissionGroup> groups;
  std::vector<Merchant> merchants;
  std::vector<Person> members;
  std::vector<DocPipeline> pipelines;

  Json aclFor(const Person& member) const {
    return aclSyncPlain(accounts, BookFeatures{}, BookFx{}, groups, merchants, members, pipelines, member);
  }
};

Account account(std::string id, std::optional<std::string> merchant = std::nullopt) {
  Account a;
  a.id = std::move(id);
  a.bookId = "b-1";
  a.merchantId = std::move(merchant);
  return a;
}

// The note and the stamp at are set on purpose: the tests can then see that they are kept in the
// owner's view and dropped from a member's.
Person person(std::string id, MemberRole role, std::vector<std::string> groups = {}) {
  Person p;
  p.id = std::move(id);
  p.name = "Name of " + p.id;
  p.role = role;
  p.permGroupIds = std::move(groups);
  p.note = "private note";
  p.at = 5;
  return p;
}

PermissionGroup group(std::string id, bool allAccounts, std::vector<std::string> accountIds) {
  PermissionGroup g;
  g.id = std::move(id);
  g.bookId = "b-1";
  g.allAccounts = allAccounts;
  g.accountIds = std::move(accountIds);
  return g;
}

// One approval step only, so the approvers given are the people the route names.
DocPipeline pipeline(BookDocKind kind, std::vector<std::string> approvers) {
  DocPipeline p;
  p.bookId = "b-1";
  p.kind = kind;
  p.steps = {DocStep{"s-1", DocStepType::approve, std::move(approvers)}};
  return p;
}

// Keeps the list's order, so comparisons check order as well as content. Pipelines are told apart
// by "kind", hence the key parameter.
std::vector<std::string> idsOf(const Json& list, const char* key = "id") {
  std::vector<std::string> ids;
  for (const Json& row : list) ids.push_back(row[key].get<std::string>());
  return ids;
}

// Built so that each way to see something has a counterexample: a-3 has no merchant, mc-3 belongs
// to no account, "a-gone" is in two groups but is no account, and m-stranger has no group and is
// in no route. The tests address members by index: 0 owner, 1 m-me, 2 m-approver, 3 m-stranger.
AclBook sampleBook() {
  AclBook book;
  book.accounts = {account("a-1", "mc-1"), account("a-2", "mc-2"), account("a-3")};
  book.groups = {group("g-some", false, {"a-1", "a-gone"}), group("g-all", true, {"a-2", "a-gone"}),
                 group("g-other", false, {"a-3"})};
  Merchant m1, m2, m3;
  m1.id = "mc-1";
  m2.id = "mc-2";
  m3.id = "mc-3";
  book.merchants = {m1, m2, m3};
  Person owner = person("m-owner", MemberRole::owner);
  // Blank but not empty, to test the fallback to the name.
  owner.alias = "  ";
  Person viewer = person("m-me", MemberRole::member, {"g-some"});
  // a-2 is outside g-some, so m-me can reach it only by this grant.
  viewer.grantedAccountIds = std::vector<std::string>{"a-2"};
  viewer.alias = "Me";
  viewer.devices = std::vector<MemberDevice>{{"d0000000001", "VOMA-AAAA-BBBB", 0}};
  Person approver = person("m-approver", MemberRole::admin);
  approver.deviceCode = "VOMA-CCCC-DDDD";
  book.members = {owner, viewer, approver, person("m-stranger", MemberRole::member)};
  book.pipelines = {pipeline(BookDocKind::expense, {"m-me", "m-approver"}), pipeline(BookDocKind::payment, {"m-owner"})};
  return book;
}

// The owner's view is the unfiltered book: mc-3, without an account, and m-stranger, outside both
// routes, appear too, and each person equals its own toJson.
TEST(AclSync, TheOwnerSeesEverythingInFull) {
  const AclBook book = sampleBook();
  const Json acl = book.aclFor(book.members[0]);
  // The first key is checked, so the JSON must keep its members in the order they were written.
  EXPECT_EQ(acl.begin().key(), "kind");
  EXPECT_EQ(acl["role"], "owner");
  EXPECT_EQ(idsOf(acl["accounts"]), (std::vector<std::string>{"a-1", "a-2", "a-3"}));
  EXPECT_EQ(idsOf(acl["permGroups"]), (std::vector<std::string>{"g-some", "g-all", "g-other"}));
  EXPECT_EQ(acl["permGroups"][0]["accountIds"], Json({"a-1", "a-gone"})) << "never narrowed for the owner";
  EXPECT_EQ(idsOf(acl["merchants"]), (std::vector<std::string>{"mc-1", "mc-2", "mc-3"}));
  EXPECT_EQ(acl["pipelines"].size(), 2u);
  ASSERT_EQ(acl["members"].size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(acl["members"][i], book.members[i].toJson()) << "full form, note kept";
  EXPECT_FALSE(acl.contains("records"));
}

// Traced for m-me: g-some gives a-1 and the grant gives a-2, so mc-1 and mc-2 follow, while a-3
// and mc-3 stay hidden. The expense route names m-me and so brings in m-approver; the payment
// route names only m-owner and is left out.
TEST(AclSync, AMemberSeesItsGrantsGroupsAndRoutes) {
  const AclBook book = sampleBook();
  const Json acl = book.aclFor(book.members[1]);
  EXPECT_EQ(acl["memberId"], "m-me");
  EXPECT_EQ(acl["role"], "member");
  EXPECT_EQ(idsOf(acl["accounts"]), (std::vector<std::string>{"a-1", "a-2"})) << "group accounts and grants";
  ASSERT_EQ(idsOf(acl["permGroups"]), std::vector<std::string>{"g-some"});
  EXPECT_EQ(acl["permGroups"][0]["accountIds"], Json({"a-1", "a-gone"}))
      << "its own groups make what they name visible, so nothing is narrowed away";
  EXPECT_EQ(idsOf(acl["merchants"]), (std::vector<std::string>{"mc-1", "mc-2"})) << "only through visible accounts";
  EXPECT_EQ(idsOf(acl["pipelines"], "kind"), std::vector<std::string>{"expense"}) << "named in a step, no right needed";
  EXPECT_EQ(idsOf(acl["members"]), (std::vector<std::string>{"m-owner", "m-me", "m-approver"}))
      << "owners and the members of its routes; not the stranger";
}

// The counterpart of the test above: there g-some kept "a-gone", here the same group loses it
// because the member also has an all-accounts group. g-all itself names only a-2 and "a-gone", so
// a-1 and a-3 are visible through its flag, not its list.
TEST(AclSync, AllAccountsGroupOpensEveryAccountAndNarrowsTheOthersToLiveOnes) {
  AclBook book = sampleBook();
  // A fresh person without the direct grant of a-2, so that the accounts seen come from the groups
  // alone.
  Person member = person("m-me", MemberRole::member, {"g-some", "g-all"});
  book.members[1] = member;
  const Json acl = book.aclFor(member);
  EXPECT_EQ(idsOf(acl["accounts"]), (std::vector<std::string>{"a-1", "a-2", "a-3"}));
  EXPECT_EQ(acl["permGroups"][0]["accountIds"], Json({"a-1"})) << "the gone account is not kept";
  EXPECT_EQ(acl["permGroups"][1]["accountIds"], Json({"a-2", "a-gone"})) << "an all-accounts group stays as it is";
}

// No route names m-stranger, so the payment route can come only from addPayment. The group has no
// accounts, which shows that the right opens the route without opening accounts or merchants.
// m-approver stays out, as it is only in the expense route.
TEST(AclSync, ARightToAddDocumentsBringsTheRoute) {
  AclBook book = sampleBook();
  PermissionGroup payer = group("g-pay", false, {});
  payer.addPayment = true;
  book.groups.push_back(payer);
  const Person member = person("m-stranger", MemberRole::viewer, {"g-pay"});
  // Replaced in the list too, because the view is made from both the member list and the member
  // passed in.
  book.members[3] = member;
  const Json acl = book.aclFor(member);
  EXPECT_EQ(idsOf(acl["pipelines"], "kind"), std::vector<std::string>{"payment"});
  EXPECT_EQ(idsOf(acl["members"]), (std::vector<std::string>{"m-owner", "m-stranger"}));
  EXPECT_TRUE(acl["accounts"].empty());
  EXPECT_TRUE(acl["merchants"].empty());
}

TEST(AclSync, OthersAppearWithoutTheirPrivateFields) {
  AclBook book = sampleBook();
  book.members[0].devices = std::vector<MemberDevice>{{"d0000000009", "VOMA-CARD-OF-THE-OWNER", 0}};
  // Kept in a named value, since the references below point into it.
  const Json members = book.aclFor(book.members[1])["members"];
  const Json& owner = members[0];
  const Json& self = members[1];
  const Json& other = members[2];
  std::vector<std::string> keys;
  for (const auto& [key, value] : self.items()) keys.push_back(key);
  // The exact list with its order: a field added to a person's JSON fails here until someone
  // decides whether members may see it.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "kind", "role", "color", "icon", "deviceCode", "devices", "alias",
                                            "note", "grantedAccountIds", "permGroupIds"}))
      << "no sync stamp";
  // sampleBook sets no deviceCode on m-me; the code expected is that of its one device.
  EXPECT_EQ(self["deviceCode"], "VOMA-AAAA-BBBB");
  // The device's third value, 0, is not written out.
  EXPECT_EQ(self["devices"], Json::parse(R"([{"id":"d0000000001","code":"VOMA-AAAA-BBBB"}])"));
  EXPECT_EQ(self["grantedAccountIds"], Json({"a-2"}));
  EXPECT_EQ(self["permGroupIds"], Json({"g-some"}));
  EXPECT_TRUE(self["alias"].is_null()) << "the member's own alias is not sent";
  EXPECT_TRUE(self["note"].is_null());
  // m-approver does have a device code in sampleBook, so null here means it was withheld, not that
  // it was never set.
  EXPECT_TRUE(other["deviceCode"].is_null());
  EXPECT_EQ(other["devices"], Json::array());
  EXPECT_EQ(other["grantedAccountIds"], Json::array());
  EXPECT_EQ(other["permGroupIds"], Json::array());
  EXPECT_EQ(owner["alias"], "Name of m-owner") << "a blank alias of the owner falls back to its name";
  EXPECT_EQ(owner["devices"], Json::parse(R"([{"id":"d0000000009","code":"VOMA-CARD-OF-THE-OWNER"}])"))
      << "every member holds the owner's device cards, to seal what it files to them";
}

TEST(AclSync, RecordsOnlyWhenGiven) {
  const AclBook book = sampleBook();
  OpRecord r;
  r.id = "op-1";
  r.scope = "member";
  r.action = "edit";
  const Json acl = aclSyncPlain(book.accounts, BookFeatures{}, BookFx{}, book.groups, book.merchants, book.members,
                                book.pipelines, book.members[0], {r});
  // Records come last, after the members present in each view; without the argument the key is
  // absent, as the owner's test checks.
  EXPECT_EQ(std::prev(acl.end()).key(), "records");
  EXPECT_EQ(acl["records"].size(), 1u);
}

}  // namespace
}  // namespace voma
