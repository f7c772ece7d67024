/*
 * Exercises the step that turns a member device's rights into a registration on the sync server.
 * putMemberAccess reduces the rights to a text fingerprint, compares it with the one saved for
 * that device under "access" in the book state, and registers when they differ; success comes back
 * as nullopt, a refusal as a short word. The saved state also holds the bucket keys and the grant
 * epoch, so the order of puts within a test matters. The last two tests reach the same step
 * through a whole sync round.
 */
#include <gtest/gtest.h>

#include "domain/sync/member_access.h"
#include "domain/sync/sync_box.h"
#include "domain/sync/tests/sync_rig.h"
#include "domain/sync/tests/sync_round_rig.h"

namespace voma {
namespace {

using test::runSync;

Bytes keyOf(char fill) { return test::heldKey(fill); }

struct AccessRig : test::OwnedBookRig {

  // The grants stand with acc-2 ahead of acc-1, while registrations are expected to carry acc-1
  // first, so the sorting is covered too. The position matters to a test that edits
  // accountGrants[1], which is acc-1.
  MemberAccess accessFor(const SyncDevice& member, const std::string& accountCap = "read") const {
    MemberAccess access;
    access.accountCap = accountCap;
    access.accountGrants = {{accountCap, "acc-2"}, {accountCap, "acc-1"}};
    access.bookCap = "write";
    access.card = member.card();
    access.memberId = "m-1";
    return access;
  }

  std::optional<std::string> put(MemberAccess access) { return runSync(putMemberAccess(*client, book, std::move(access))); }

  Json state() { return runSync(client->secrets().bookState(book.id)); }

  // Gives a null Json when the device has no registration. bucketsOf cannot read that, so the
  // tests assert that put succeeded first.
  Json lastRegistration(const SyncDevice& member) const {
    const std::vector<std::string> bodies = server.registrationsOf(book.id, member.id);
    return bodies.empty() ? Json() : Json::parse(bodies.back());
  }
};

std::vector<std::string> bucketsOf(const Json& registration) {
  std::vector<std::string> ids;
  for (const Json& row : registration["buckets"]) ids.push_back(row["bucket_id"]);
  return ids;
}

// The exact text matters: a changed layout would no longer match saved prints and would register
// devices again. The scope is given as acc-b, acc-a and printed sorted because it is a std::set,
// whereas the pending documents keep the order they are passed in, doc-9 before doc-3.
TEST(AccessFingerprint, NamesEveryRightInItsFixedOrder) {
  MemberAccess access;
  access.accountCap = "write";
  access.bookCap = "sub-admin";
  access.memberId = "m-7";
  access.ownsOwnAcl = true;
  access.accountScope = std::set<std::string>{"acc-b", "acc-a"};
  const AccessPrintParts parts{access,
                               {{"read", "acc-a"}, {"write", "acc-b"}},
                               "write",
                               true,
                               {{"read", "doc-1"}},
                               {{"write", "doc-9"}, {"read", "doc-3"}},
                               true,
                               {"acl-d1", "acl-d2"}};
  EXPECT_EQ(accessFingerprint(parts),
            "access-v4\n"
            "all-accounts:false\n"
            "account-cap:write\n"
            "scope:acc-a\n"
            "scope:acc-b\n"
            "sub-admin\n"
            "m-7\n"
            "header:write\n"
            "owner-acl\n"
            "no-acl\n"
            "acc-a:read\n"
            "acc-b:write\n"
            "doc:doc-1:read\n"
            "pending-doc:doc-9:write\n"
            "pending-doc:doc-3:read\n"
            "catalog\n"
            "share:acl-d1\n"
            "share:acl-d2");
  // parts was built before this change, yet the next print is expected to show it, so
  // AccessPrintParts has to refer to access, not copy it.
  access.bookCap = "admin";  // an owner reaches every account, whatever the flag says
  EXPECT_TRUE(accessFingerprint(parts).starts_with("access-v4\nall-accounts:true\n"));
}

TEST(MemberAccess, ThisDeviceIsNeverRegisteredHere) {
  AccessRig rig;
  const int before = rig.server.requests();
  EXPECT_EQ(rig.put(rig.accessFor(rig.device)), std::nullopt);
  EXPECT_EQ(rig.server.requests(), before);
}

// The member is newly minted, so its acl- bucket has no key until put makes one and saves it in
// deks. The loop over the wraps relies on finding it there.
TEST(MemberAccess, OnlyAChangedRightSendsARegistrationAgain) {
  AccessRig rig;
  const SyncDevice member = mintSyncDevice();
  ASSERT_EQ(rig.put(rig.accessFor(member)), std::nullopt);
  ASSERT_EQ(rig.server.registrationsOf("book1", member.id).size(), 1u);
  const Json body = rig.lastRegistration(member);
  EXPECT_EQ(bucketsOf(body), (std::vector<std::string>{"header", "acc-1", "acc-2", "acl-" + member.id}));
  EXPECT_EQ(body["account_access"],
            Json({{"mode", "replace"}, {"version", 0}, {"all_accounts", false}, {"cap", "read"},
                  {"account_ids", {"acc-1", "acc-2"}}}));
  // Every wrap opens, for the member, to the key this device holds.
  const Json state = rig.state();
  for (const Json& wrap : body["wrapped_keys"]) {
    const std::optional<Bytes> key = openSyncWrap(member.encSeed, *base64ToBytes(wrap["ciphertext"].get<std::string>()));
    ASSERT_TRUE(key);
    EXPECT_EQ(bytesToBase64(*key), state["deks"][wrap["bucket_id"].get<std::string>()]);
  }
  EXPECT_TRUE(state["access"].contains(member.id));

  const int requests = rig.server.requests();
  EXPECT_EQ(rig.put(rig.accessFor(member)), std::nullopt);
  EXPECT_EQ(rig.server.requests(), requests);  // not even the protocol is asked

  MemberAccess changed = rig.accessFor(member);
  // Index 1 is acc-1. Its cap goes to write while accountCap stays read, and the server ends up
  // with the cap of the grant.
  changed.accountGrants[1].cap = "write";
  EXPECT_EQ(rig.put(changed), std::nullopt);
  EXPECT_EQ(rig.server.registrationsOf("book1", member.id).size(), 2u);
  EXPECT_EQ(rig.server.grantOf("book1", "acc-1", member.id), "write");
}

// With account key protocol 2 the accounts travel as ids in account_access, without rows of their
// own. The fingerprint still spells out each account with its cap, so a changed account right is
// noticed all the same.
TEST(MemberAccess, AServerThatKeepsAccountKeysGetsNoAccountRowsButTheirIds) {
  AccessRig rig;
  rig.server.setAccountKeyProtocol(2);
  const SyncDevice member = mintSyncDevice();
  ASSERT_EQ(rig.put(rig.accessFor(member)), std::nullopt);
  const Json body = rig.lastRegistration(member);
  EXPECT_EQ(bucketsOf(body), (std::vector<std::string>{"header", "acl-" + member.id}));
  EXPECT_EQ(body["account_access"]["account_ids"], Json({"acc-1", "acc-2"}));
  const std::string print = rig.state()["access"][member.id];
  EXPECT_NE(print.find("\nacc-1:read\nacc-2:read"), std::string::npos) << print;
}

// Each registration raises the epoch by 1 here, so two puts leave grantEpoch at 2. The outside
// bump makes it 3 and the third put makes it 4, which is 2 above the saved value. A step of more
// than one means that somebody else changed grants, so the prints of first and second are dropped
// and just the third's remains.
TEST(MemberAccess, AnEpochOneUpAfterOwnWriteKeepsTheFingerprintsAndAJumpDropsThem) {
  AccessRig rig;
  rig.server.setAclEpochStep(1);
  const SyncDevice first = mintSyncDevice();
  const SyncDevice second = mintSyncDevice();
  const SyncDevice third = mintSyncDevice();
  ASSERT_EQ(rig.put(rig.accessFor(first)), std::nullopt);
  ASSERT_EQ(rig.put(rig.accessFor(second)), std::nullopt);
  EXPECT_EQ(rig.state()["grantEpoch"], 2);
  EXPECT_TRUE(rig.state()["access"].contains(first.id));

  rig.server.bumpAclEpoch("book1", 1);  // another device changed the grants meanwhile
  ASSERT_EQ(rig.put(rig.accessFor(third)), std::nullopt);
  const Json access = rig.state()["access"];
  EXPECT_EQ(access.size(), 1u);
  EXPECT_TRUE(access.contains(third.id));
  // The dropped fingerprint makes the next call register the first device again.
  ASSERT_EQ(rig.put(rig.accessFor(first)), std::nullopt);
  EXPECT_EQ(rig.server.registrationsOf("book1", first.id).size(), 2u);
}

TEST(MemberAccess, ARefusedCatalogAndSharesAreLeftOutOnTheSecondTryAndTheFingerprintStillNamesThem) {
  AccessRig rig;
  const SyncDevice peer = mintSyncDevice();
  rig.holdBucket("acl-" + peer.id, keyOf('p'));
  rig.server.setRefuseCatalog(true);
  const SyncDevice manager = mintSyncDevice();
  MemberAccess access = rig.accessFor(manager, "write");
  access.bookCap = "sub-admin";
  access.administers = true;
  // Of these four ids only the held peer list adds a row. The manager's own list is already in the
  // request and must not appear twice, and the other two are left out without failing the call.
  access.sharedAclIds = {"acl-" + peer.id, "acl-" + manager.id, "not-acl", "acl-unheld"};
  ASSERT_EQ(rig.put(access), std::nullopt);
  std::vector<std::string> bodies;  // the refused one too
  for (const auto& request : rig.server.received()) {
    if (request.method == "PUT" && request.path.ends_with("/devices/" + manager.id)) bodies.push_back(request.body);
  }
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bucketsOf(Json::parse(bodies[0])),
            (std::vector<std::string>{"header", "acc-1", "acc-2", "acl-" + manager.id, "catalog", "acl-" + peer.id}));
  EXPECT_EQ(bucketsOf(Json::parse(bodies[1])),
            (std::vector<std::string>{"header", "acc-1", "acc-2", "acl-" + manager.id}));
  // The saved print describes the rights asked for, not the reduced set the server took. Putting
  // the same access again therefore matches and does not run into the refusal once more.
  const std::string print = rig.state()["access"][manager.id];
  EXPECT_TRUE(print.ends_with("\ncatalog\nshare:acl-" + peer.id)) << print;
}

TEST(MemberAccess, AJoinedDeviceThatKeepsNoKeysRegistersWithoutTheAccessList) {
  AccessRig rig;
  Json state = rig.state();
  // The flag has to be in the saved state before put runs. It suppresses the acl- row and also the
  // making of a key for it, which a put otherwise does.
  state["joined"] = true;
  runSync(rig.client->secrets().saveBook("book1", state));
  const SyncDevice member = mintSyncDevice();
  ASSERT_EQ(rig.put(rig.accessFor(member)), std::nullopt);
  EXPECT_EQ(bucketsOf(rig.lastRegistration(member)), (std::vector<std::string>{"header", "acc-1", "acc-2"}));
  EXPECT_NE(rig.state()["access"][member.id].get<std::string>().find("\nno-acl\n"), std::string::npos);
  EXPECT_FALSE(rig.state()["deks"].contains("acl-" + member.id));
}

// Each case gets a fresh rig, so one spoiled setup cannot affect the next. Comparing the whole
// state shows that a refusal leaves neither a fingerprint nor a newly made acl- key behind.
TEST(MemberAccess, RefusalsSaveNothing) {
  struct Case {
    const char* name;
    std::function<void(AccessRig&, MemberAccess&)> spoil;
    const char* word;
  };
  const std::vector<Case> cases{
      {"unknown book cap", [](AccessRig&, MemberAccess& a) { a.bookCap = "owner"; }, "invalid"},
      {"65-character account id", [](AccessRig&, MemberAccess& a) { a.accountGrants.push_back({"read", std::string(65, 'a')}); }, "invalid"},
      {"account key not held", [](AccessRig&, MemberAccess& a) { a.accountGrants.push_back({"read", "acc-3"}); }, "need_sync"},
      {"no server", [](AccessRig& rig, MemberAccess&) { rig.book.tlsPin.reset(); }, "missing_server"},
  };
  for (const Case& c : cases) {
    AccessRig rig;
    MemberAccess access = rig.accessFor(mintSyncDevice());
    c.spoil(rig, access);
    const Json before = rig.state();
    EXPECT_EQ(rig.put(access), std::optional<std::string>(c.word)) << c.name;
    EXPECT_EQ(rig.state(), before) << c.name;
  }
}

TEST(MemberAccess, ADocumentIdTooLongIsLeftOutAndAnUnkeyedDocumentWaitsOnTheServer) {
  AccessRig rig;
  rig.holdBucket("doc-1", keyOf('d'));
  const SyncDevice member = mintSyncDevice();
  MemberAccess access = rig.accessFor(member);
  // Three grants, three outcomes: the 65-character id is dropped, although an account id of that
  // length fails the call as invalid; doc-2 has no key here and goes to pending_docs with its cap;
  // doc-1 is held and gets a row after the accounts.
  access.docGrants = {{"write", std::string(65, 'x')}, {"write", "doc-2"}, {"read", "doc-1"}};
  ASSERT_EQ(rig.put(access), std::nullopt);
  const Json body = rig.lastRegistration(member);
  EXPECT_EQ(body["pending_docs"], Json::parse(R"([{"bucket_id":"doc-2","cap":"write"}])"));
  EXPECT_EQ(bucketsOf(body), (std::vector<std::string>{"header", "acc-1", "acc-2", "doc-1", "acl-" + member.id}));
}

// A member who may read the book and its one account "acc-1".
MemberAccess readerOfOneAccount(const SyncDevice& member) {
  MemberAccess access;
  access.accountCap = "read";
  access.accountGrants = {{"read", "acc-1"}};
  access.bookCap = "read";
  access.card = member.card();
  access.memberId = "m-1";
  return access;
}

TEST(MemberAccessRound, ThePushRegistersChangedDevicesOnlyAndARefusalIsReportedAfterThePush) {
  test::RoundRig rig;
  rig.holdBuckets({"header", "acc-1"});
  rig.server.setAccountKeyProtocol(0);
  const SyncDevice member = mintSyncDevice();
  SyncBookArgs args = rig.args();
  args.memberAccess = {readerOfOneAccount(member)};
  EXPECT_EQ(rig.round(args).status, std::nullopt);
  EXPECT_EQ(rig.server.registrationsOf("book1", member.id).size(), 1u);
  EXPECT_EQ(rig.round(args).status, std::nullopt);
  EXPECT_EQ(rig.server.registrationsOf("book1", member.id).size(), 1u);

  // The added account changes the fingerprint, so the round tries to register again and fails on
  // the key it does not hold. The failed entry is named acl, not after the account or the device.
  args.memberAccess[0].accountGrants.push_back({"read", "acc-unheld"});
  const SyncReport report = rig.round(args);
  EXPECT_EQ(report.status, std::optional<std::string>("need_sync"));
  EXPECT_EQ(report.failedKeys, std::vector<std::string>{"acl"});
}

// Records that could not be opened yet may change a member's rights: nobody is
// registered while a pull gap remains, and the registration follows once it closes.
TEST(MemberAccessRound, NoDeviceIsRegisteredWhileAPullGapRemains) {
  test::RoundRig rig;
  rig.holdBuckets({"header", "acc-1"});
  rig.server.setAccountKeyProtocol(0);
  const SyncDevice member = mintSyncDevice();
  SyncBookArgs args = rig.args();
  args.memberAccess = {readerOfOneAccount(member)};
  Json state = rig.state();
  // The gap names a document outside the member's grants and still holds the registration back, so
  // the rule applies to the book as a whole.
  state["pullGaps"] = {{"doc-unopened", 4}};
  rig.saveState(state);
  rig.round(args);
  EXPECT_TRUE(rig.server.registrationsOf("book1", member.id).empty());

  // The state is read again because the round may have saved changes of its own, which writing
  // back the earlier copy would undo.
  state = rig.state();
  state.erase("pullGaps");
  rig.saveState(state);
  EXPECT_EQ(rig.round(args).status, std::nullopt);
  EXPECT_EQ(rig.server.registrationsOf("book1", member.id).size(), 1u);
}

}  // namespace
}  // namespace voma
