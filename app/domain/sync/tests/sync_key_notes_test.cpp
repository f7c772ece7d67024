/*
 * Checks the helpers that record facts from server replies in a book's JSON state: grant epoch,
 * account policy versions, owner and stored bucket lists. The helpers change the state in place,
 * so the tests build a small state, apply one reply and look at which keys appeared, changed or
 * vanished. The "joined" and "keeper" flags tie the last parts together: noting an owner can set
 * "keeper", and syncKeepsKeys reads both to decide whether this device looks after keys.
 */
#include <gtest/gtest.h>

#include "domain/sync/sync_book_keys.h"
#include "domain/sync/sync_key_notes.h"

namespace voma {
namespace {

// The fingerprints under "access" survive when the epoch stands still, or when it rises by exactly
// one and this device wrote. From 5, a reply of 6 keeps them with wrote set and drops them without
// it, while 7 drops them either way. With no stored epoch there is nothing to count one step from,
// so they go.
TEST(SyncKeyNotes, ANewGrantEpochDropsTheFingerprintsUnlessThisDeviceMadeTheOneStep) {
  struct Case {
    Json stored;  // "grantEpoch", or null for none
    Json reply;
    bool wrote;
    bool keepsAccess;
  };
  const Case cases[] = {
      {5, Json{{"acl_epoch", 6}}, true, true},
      {5, Json{{"acl_epoch", 7}}, true, false},
      {5, Json{{"acl_epoch", 6}}, false, false},
      {5, Json{{"acl_epoch", 5.9}}, false, true},  // a number is taken whole
      {nullptr, Json{{"acl_epoch", 1}}, true, false},
      {5, Json{{"acl_epoch", "6"}}, false, true},  // no number: nothing noted
  };
  for (const Case& c : cases) {
    Json state{{"access", {{"d1", "fp"}}}};
    if (!c.stored.is_null()) state["grantEpoch"] = c.stored;
    noteGrantEpoch(state, c.reply, c.wrote);
    EXPECT_EQ(state.contains("access"), c.keepsAccess) << c.reply.dump() << " wrote " << c.wrote;
  }
}

// Versions count only when they come as an object. An array leaves the state wholly untouched,
// without even the protocol number.
TEST(SyncKeyNotes, AccountPolicyVersionsMeanTheServerManagesAccountKeys) {
  Json state = Json::object();
  noteGrantEpoch(state, Json{{"account_policy_versions", {{"m1", 3}}}, {"acl_epoch", 2}});
  EXPECT_EQ(state["accountPolicyVersions"], Json({{"m1", 3}}));
  EXPECT_EQ(state["accountKeyProtocol"], 2);
  EXPECT_EQ(state["grantEpoch"], 2);
  Json untouched = Json::object();
  noteAccountVersions(untouched, Json{{"account_policy_versions", Json::array()}});
  EXPECT_EQ(untouched, Json::object());
}

// An absent or empty owner changes nothing. The return value tells whether the state changed, so
// noting the same owner twice gives false. When the owner moves to another device, a joined keeper
// steps down with "keeper" set to false, not removed.
TEST(SyncKeyNotes, TheOwnerIsNotedAndAJoinedDeviceNamedOwnerBecomesTheKeeper) {
  struct Case {
    Json state;
    std::optional<std::string> owner;
    bool changed;
    Json after;
  };
  const std::string me = "dme";
  const Case cases[] = {
      {Json::object(), std::nullopt, false, Json::object()},
      {Json::object(), "", false, Json::object()},
      // A book this device created: the owner is noted, it is never the keeper.
      {Json::object(), me, true, Json{{"owner", me}}},
      {Json{{"owner", me}}, me, false, Json{{"owner", me}}},
      {Json{{"joined", true}, {"access", {{"d1", "fp"}}}}, me, true,
       Json{{"joined", true}, {"owner", me}, {"keeper", true}, {"keeperNew", true}}},
      {Json{{"joined", true}, {"owner", me}, {"keeper", true}}, "dother", true,
       Json{{"joined", true}, {"owner", "dother"}, {"keeper", false}}},
      {Json{{"joined", true}, {"owner", "dother"}}, "dother", false, Json{{"joined", true}, {"owner", "dother"}}},
  };
  for (const Case& c : cases) {
    Json state = c.state;
    EXPECT_EQ(syncNoteOwner(state, c.owner, me), c.changed) << c.state.dump() << " " << c.owner.value_or("-");
    EXPECT_EQ(state, c.after) << c.state.dump();
  }
}

// The length check matters because of duplicates: the three stored entries hold both wanted names
// and still must not match. A null value, as when nothing was stored, matches nothing either.
TEST(SyncKeyNotes, StoredBucketsMatchInAnyOrderButNotInAnotherLength) {
  const std::vector<std::string> wanted{"header", "catalog"};
  EXPECT_TRUE(sameSyncBuckets(Json({"catalog", "header"}), wanted));
  EXPECT_FALSE(sameSyncBuckets(Json({"catalog", "header", "header"}), wanted));
  EXPECT_FALSE(sameSyncBuckets(Json({"header"}), wanted));
  EXPECT_FALSE(sameSyncBuckets(Json(), wanted));
}

TEST(SyncKeyNotes, OnlyAJoinedDeviceThatIsNoKeeperLeavesKeysToOthers) {
  EXPECT_TRUE(syncKeepsKeys(Json::object()));
  EXPECT_FALSE(syncKeepsKeys(Json{{"joined", true}}));
  EXPECT_TRUE(syncKeepsKeys(Json{{"joined", true}, {"keeper", true}}));
}

}  // namespace
}  // namespace voma
