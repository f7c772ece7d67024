/*
 * Exercises enrolling a new member device from its card. enrollMember registers the device with
 * wrapped keys, stores a first access list in the device's own bucket if one is given, and leaves
 * an invite whose package only the device's key opens. The tests read each of these back from the
 * test server and compare the keys with the saved book state. Success is nullopt and a refusal is
 * a word such as "invalid".
 */
#include <gtest/gtest.h>

#include "domain/sync/member_enrolment.h"
#include "domain/sync/sync_box.h"
#include "domain/sync/tests/sync_rig.h"

namespace voma {
namespace {

using test::runSync;

Bytes keyOf(char fill) { return test::heldKey(fill); }

struct EnrolRig : test::OwnedBookRig {

  Enrolment enrolmentFor(const SyncDevice& card, const std::string& bookCap = "write") const {
    Enrolment e;
    e.accountGrants = {{"write", "acc-1"}};
    e.authCode = "ABCDEFGH";
    e.bookCap = bookCap;
    e.card = card.card();
    e.memberId = "m-1";
    // Only an admin cap makes an owner; a sub-admin is enrolled with the role member.
    e.role = bookCap == "admin" ? "owner" : "member";
    return e;
  }

  std::optional<std::string> enrol(Enrolment e) { return runSync(enrollMember(*client, book, std::move(e))); }
  Json state() { return runSync(client->secrets().bookState(book.id)); }
};

// The package the server keeps for the device, opened with the device's key.
Json openedPackage(const EnrolRig& rig, const SyncDevice& device) {
  const std::vector<std::string> invites = rig.server.invites("book1");
  if (invites.empty()) return Json();
  const std::string sealed = Json::parse(invites.back())["package"];
  const std::optional<Bytes> plain = openSyncWrap(device.encSeed, *base64ToBytes(sealed));
  if (!plain) return Json();
  return Json::parse(plain->begin(), plain->end());
}

std::vector<std::string> bucketsOf(const Json& registration) {
  std::vector<std::string> ids;
  for (const Json& row : registration["buckets"]) ids.push_back(row["bucket_id"]);
  return ids;
}

TEST(MemberEnrolment, TheAuthCodeNeedsEightCharacters) {
  for (const auto& [code, expected] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"ABCDEFG", "invalid"}, {"ABCDEFGH", std::nullopt}}) {
    EnrolRig rig;
    Enrolment e = rig.enrolmentFor(mintSyncDevice());
    e.authCode = code;
    EXPECT_EQ(rig.enrol(e), expected) << code;
    EXPECT_EQ(rig.server.invites("book1").size(), expected ? 0u : 1u) << code;
  }
}

// putMemberAccess treats the same card as already done and answers nullopt; enrolling it is an
// error instead. Both settle it before any request.
TEST(MemberEnrolment, ThisDevicesOwnCardIsRefusedWithoutARequest) {
  EnrolRig rig;
  const int before = rig.server.requests();
  EXPECT_EQ(rig.enrol(rig.enrolmentFor(rig.device)), std::optional<std::string>("invalid"));
  EXPECT_EQ(rig.server.requests(), before);
}

TEST(MemberEnrolment, TheDeviceIsRegisteredGetsItsAccessListAndAPackageOfItsKeys) {
  EnrolRig rig;
  rig.holdBucket("doc-held", keyOf('d'));
  const SyncDevice invited = mintSyncDevice();
  Enrolment e = rig.enrolmentFor(invited);
  // One document has a key here and one does not: doc-held gets a row and a place in the package,
  // while doc-missing is only announced in pending_docs.
  e.docGrants = {{"write", "doc-held"}, {"write", "doc-missing"}};
  e.aclPlain = Json{{"kind", "acl_put"}, {"accounts", Json::array()}, {"members", Json::array()}};
  std::int64_t expiry = 0;
  e.onInvited = [&expiry](std::int64_t at) { expiry = at; };
  ASSERT_EQ(rig.enrol(e), std::nullopt);

  const Json body = Json::parse(rig.server.registrationsOf("book1", invited.id).at(0));
  EXPECT_EQ(bucketsOf(body), (std::vector<std::string>{"header", "acc-1", "doc-held", "acl-" + invited.id}));
  EXPECT_EQ(body["pending_docs"], Json::parse(R"([{"bucket_id":"doc-missing","cap":"write"}])"));
  EXPECT_EQ(body["account_access"],
            Json({{"mode", "inherit"}, {"all_accounts", false}, {"cap", "write"}, {"account_ids", {"acc-1"}}}));
  // The callback receives milliseconds since the Unix epoch: 1893553445 seconds times 1000.
  EXPECT_EQ(expiry, 1893553445000);  // 2030-01-02T03:04:05Z

  const Json package = openedPackage(rig, invited);
  ASSERT_TRUE(package.is_object());
  EXPECT_EQ(package["bookId"], "book1");
  EXPECT_EQ(package["serverUrl"], rig.server.address());
  EXPECT_EQ(package["accounts"], Json::parse(R"([{"id":"acc-1","cap":"write"}])"));
  const Json state = rig.state();
  std::vector<std::string> packaged;
  // The ids are expected in the order header, acc-1, doc-held, acl-, which is not alphabetical, so
  // this check relies on Json keeping object keys in the order they were written.
  for (const auto& [id, key] : package["deks"].items()) {
    packaged.push_back(id);
    EXPECT_EQ(key, state["deks"][id]) << id;
  }
  EXPECT_EQ(packaged, (std::vector<std::string>{"header", "acc-1", "doc-held", "acl-" + invited.id}));
  // The first access list went into the device's own bucket.
  const auto ops = rig.server.storedOps("book1");
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].first, "acl-" + invited.id);
  const Json invite = Json::parse(rig.server.invites("book1").at(0));
  EXPECT_EQ(invite["auth_code"], "ABCDEFGH");
  // 900 seconds gives the invite a life of 15 minutes.
  EXPECT_EQ(invite["ttl_seconds"], 900);
}

TEST(MemberEnrolment, AnOwnersDeviceSharesEveryHeldAccessListAndASubAdminNone) {
  for (const std::string cap : {"admin", "sub-admin"}) {
    EnrolRig rig;
    rig.holdBucket("acl-dpeer0001", keyOf('p'));
    rig.holdBucket("acl-" + rig.device.id, keyOf('o'));
    const SyncDevice invited = mintSyncDevice();
    ASSERT_EQ(rig.enrol(rig.enrolmentFor(invited, cap)), std::nullopt) << cap;
    const Json body = Json::parse(rig.server.registrationsOf("book1", invited.id).at(0));
    std::vector<std::string> expected{"header", "acc-1", "acl-" + invited.id};
    if (cap == "admin") {
      // The id of this device differs from run to run and may sort before or after dpeer0001, so
      // the expected rows are sorted here. The shared lists include this device's own, and the
      // catalog comes last for both caps.
      std::vector<std::string> shared{"acl-dpeer0001", "acl-" + rig.device.id};
      std::sort(shared.begin(), shared.end());
      expected.insert(expected.end(), shared.begin(), shared.end());
    }
    expected.push_back("catalog");
    EXPECT_EQ(bucketsOf(body), expected) << cap;
  }
}

TEST(MemberEnrolment, TheServersAccountGrantsDecideThePackageAndTheAccessList) {
  EnrolRig rig;
  rig.server.setAccountKeyProtocol(2);
  rig.server.setAnswerAccountGrants(true);
  const SyncDevice invited = mintSyncDevice();
  Enrolment e = rig.enrolmentFor(invited);
  // The list names acc-1 and acc-2, but the enrolment grants just acc-1. What gets stored is cut
  // down to the granted account, in accounts and in grantedAccountIds alike, while m-2, which has
  // no such field, passes through unchanged.
  e.aclPlain = Json::parse(R"({"kind":"acl_put","accounts":[{"id":"acc-1"},{"id":"acc-2"}],
                               "members":[{"id":"m-1","grantedAccountIds":["acc-1","acc-2"]},{"id":"m-2"}]})");
  ASSERT_EQ(rig.enrol(e), std::nullopt);
  const Json package = openedPackage(rig, invited);
  EXPECT_EQ(package["accounts"], Json::parse(R"([{"id":"acc-1","cap":"write"}])"));
  // Under account key protocol 2 the package still names the account and its cap but carries no
  // key for it.
  EXPECT_FALSE(package["deks"].contains("acc-1"));

  const auto ops = rig.server.storedOps("book1");
  ASSERT_EQ(ops.size(), 1u);
  // The key of the new device's list is kept in this device's state as well, which is what lets
  // the stored operation be opened here.
  const Bytes key = *base64ToBytes(rig.state()["deks"]["acl-" + invited.id].get<std::string>());
  const std::vector<Bytes> plain = openSyncBoxes({key}, {*base64ToBytes(ops[0].second)});
  const Json acl = Json::parse(plain.at(0).begin(), plain.at(0).end());
  EXPECT_EQ(acl["accounts"], Json::parse(R"([{"id":"acc-1"}])"));
  EXPECT_EQ(acl["members"], Json::parse(R"([{"id":"m-1","grantedAccountIds":["acc-1"]},{"id":"m-2"}])"));
}

}  // namespace
}  // namespace voma
