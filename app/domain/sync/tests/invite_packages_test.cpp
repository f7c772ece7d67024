/*
 * Follows an invite from a sealed package to a claimed book. A JSON package is sealed to a
 * device's encryption key, then opened and checked against the server address and pin the caller
 * expects, first one at a time and then as a server's list of pending packages. The last tests
 * reduce several invites to one per book and check the state that a join leaves in the client's
 * secrets.
 */
#include <gtest/gtest.h>

#include "domain/sync/invite_packages.h"
#include "domain/sync/sync_box.h"
#include "domain/sync/tests/sync_rig.h"

namespace voma {
namespace {

using test::runSync;
using test::SyncRig;

// A package that opens, although some of its rows do not survive: the account of cap "own", the
// account without an id and the group with an empty id are dropped without refusing the whole.
Json packageFor(const SyncRig& rig, const std::string& bookId) {
  return Json{{"v", 1},
              {"serverUrl", rig.server.address()},
              {"tlsPin", rig.server.pin()},
              {"bookId", bookId},
              {"role", "member"},
              {"memberId", "m-1"},
              {"accounts", Json::parse(R"([{"id":"acc-1","cap":"write"},{"id":"acc-2","cap":"own"},{"cap":"read"}])")},
              {"permGroups", Json::parse(R"([{"id":"pg-1","bookId":"elsewhere","name":"Staff"},{"id":"","name":"x"}])")},
              {"deks", {{"header", bytesToBase64(Bytes(32, 7))}}}};
}

// The key is decoded from base64 before sealing, and the sealed bytes are encoded again, which is
// the form claimedFromPackage takes.
std::string sealedTo(const SyncDevice& device, const Json& package) {
  const std::string text = package.dump();
  return bytesToBase64(sealSyncWrap(*base64ToBytes(device.encPub), Bytes(text.begin(), text.end())));
}

TEST(InvitePackages, APackageOpensIntoTheClaimedBook) {
  SyncRig rig;
  const std::optional<ClaimedBook> book =
      claimedFromPackage(rig.device, sealedTo(rig.device, packageFor(rig, "book-7")), rig.server.address(), rig.server.pin());
  ASSERT_TRUE(book);
  EXPECT_EQ(book->bookId, "book-7");
  EXPECT_EQ(book->memberId, "m-1");
  // A GrantRow lists the cap before the id, the reverse of the package's JSON.
  EXPECT_EQ(book->accounts, (std::vector<GrantRow>{{"write", "acc-1"}}));
  EXPECT_EQ(book->groupIds(), std::vector<std::string>{"pg-1"});
  // The group said "elsewhere"; the package's own book id takes its place.
  EXPECT_EQ(book->groups.at(0).bookId, "book-7");
  EXPECT_EQ(book->deks.at("header"), bytesToBase64(Bytes(32, 7)));
}

TEST(InvitePackages, APackageThatWouldSteerTheDeviceIsNotOpened) {
  SyncRig rig;
  const std::string address = rig.server.address();
  struct Case {
    const char* name;
    std::function<void(Json&)> spoil;
    bool opens;
  };
  // Each case changes one field of a good package. Cutting five characters turns "https" into
  // "http" and keeps the rest of the address. A key of the wrong size refuses the whole package,
  // unlike a bad account row, while a prefixed pin, a trailing slash and a missing member id are
  // accepted.
  const std::vector<Case> cases{
      {"a book id that is a path", [](Json& p) { p["bookId"] = "../x"; }, false},
      {"an empty book id", [](Json& p) { p["bookId"] = ""; }, false},
      {"a plain http address", [&](Json& p) { p["serverUrl"] = "http" + address.substr(5); }, false},
      {"another server", [](Json& p) { p["serverUrl"] = "https://elsewhere.example"; }, false},
      {"another pin", [](Json& p) { p["tlsPin"] = std::string(64, 'a'); }, false},
      {"the pin written with its prefix", [](Json& p) { p["tlsPin"] = "sha256:" + p["tlsPin"].get<std::string>(); }, true},
      {"the address with a trailing slash", [&](Json& p) { p["serverUrl"] = address + "/"; }, true},
      {"a role that is no role", [](Json& p) { p["role"] = "admin"; }, false},
      {"no role", [](Json& p) { p.erase("role"); }, false},
      {"a key of 31 bytes", [](Json& p) { p["deks"]["header"] = bytesToBase64(Bytes(31, 1)); }, false},
      {"a key for no wire id", [](Json& p) { p["deks"]["a/b"] = bytesToBase64(Bytes(32, 1)); }, false},
      {"no member id", [](Json& p) { p.erase("memberId"); }, true},
  };
  for (const Case& c : cases) {
    // Built anew for each case and sealed only after the change, so the package always decrypts
    // and the answer depends on its content.
    Json package = packageFor(rig, "book-7");
    c.spoil(package);
    const std::optional<ClaimedBook> book =
        claimedFromPackage(rig.device, sealedTo(rig.device, package), address, rig.server.pin());
    EXPECT_EQ(book.has_value(), c.opens) << c.name;
  }
}

TEST(InvitePackages, PendingKeepsOnlyThePackagesThatOpenForThisDevice) {
  SyncRig rig;
  const SyncDevice other = mintSyncDevice();
  // Entries are given as raw JSON text: an empty string, a number, a package sealed to another
  // device and a good one. The first three must be passed over without stopping the list.
  rig.server.addPendingPackage(rig.device.id, "\"\"");
  rig.server.addPendingPackage(rig.device.id, "42");
  // Wrapping the base64 in Json before dumping adds the quotes that make it a JSON string.
  rig.server.addPendingPackage(rig.device.id, Json(sealedTo(other, packageFor(rig, "book-x"))).dump());
  rig.server.addPendingPackage(rig.device.id, Json(sealedTo(rig.device, packageFor(rig, "book-7"))).dump());
  const std::vector<ClaimedBook> claimed =
      runSync(pendingInvites(*rig.client, rig.server.address(), rig.server.pin()));
  ASSERT_EQ(claimed.size(), 1u);
  EXPECT_EQ(claimed[0].bookId, "book-7");
  EXPECT_TRUE(runSync(pendingInvites(*rig.client, rig.server.address(), "")).empty());
}

TEST(InvitePackages, OneInvitePerBookTheLaterInTheFirstsPlace) {
  const auto claimed = [](std::string bookId, std::string memberId) {
    ClaimedBook book;
    book.bookId = std::move(bookId);
    book.memberId = std::move(memberId);
    return book;
  };
  const ClaimedBook a1 = claimed("a", "first");
  const ClaimedBook b = claimed("b", "");
  const ClaimedBook a2 = claimed("a", "later");
  const ClaimedBook none = claimed("", "");
  // The second invite for "a" takes over the first one's place instead of following "b", and the
  // invite without a book id is dropped.
  const std::vector<ClaimedBook> picked = pickPendingInvites({a1, none, b, a2});
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[0].bookId, "a");
  EXPECT_EQ(picked[0].memberId, "later");
  EXPECT_EQ(picked[1].bookId, "b");
}

TEST(InvitePackages, AJoinReplacesTheBooksSyncState) {
  SyncRig rig;
  runSync(rig.client->secrets().saveBook("book-7", Json{{"owner", "dx"}, {"access", Json::object()}}));
  runSync(rememberJoin(*rig.client, "book-7", {{"header", "k"}}));
  const Json state = runSync(rig.client->secrets().bookState("book-7"));
  // Exactly three members: the earlier "owner" and "access" must be gone, so the join overwrites
  // the state and does not merge into it.
  EXPECT_EQ(state.size(), 3u);
  EXPECT_EQ(state["joined"], true);
  EXPECT_EQ(state["awaitPull"], true);
  EXPECT_EQ(state["deks"], Json({{"header", "k"}}));
}

}  // namespace
}  // namespace voma
