/*
 * Saves a book's sync state as JSON through SyncSecrets over an in-memory store, then compares the
 * answers of the state queries, or the state they leave behind, with what was saved. The queries
 * are coroutines that runTask drives to their end, so every step sees the effects of the one
 * before it.
 */
#include <gtest/gtest.h>

#include "domain/common/json.h"
#include "domain/crypto/memory_secret_store.h"
#include "domain/sync/sync_locked.h"
#include "domain/sync/sync_secrets.h"
#include "domain/sync/sync_state_queries.h"
#include "domain/tests/run_task.h"

namespace voma {
namespace {

using test::runTask;

struct QueryRig {
  QueryRig() { test::ensureQtApp(); }
  void save(const Json& state) { runTask(secrets.saveBook("book1", state)); }
  Json state() { return runTask(secrets.bookState("book1")); }

  // Declared before secrets, whose initialiser reads it: members are built in declaration order.
  std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
  SyncSecrets secrets{store, SyncAppLock{}};
};

TEST(SyncStateQueries, TheOneOffFlagsAreTakenOnceAndSavedOnlyWhenTheyChange) {
  QueryRig rig;
  rig.save(Json{{"keeperNew", true}, {"awaitPull", true}, {"joined", true}});
  EXPECT_TRUE(runTask(syncAwaitingJoinPull(rig.secrets, "book1")));
  EXPECT_TRUE(runTask(syncTakeKeeperNew(rig.secrets, "book1")));
  // The first take cleared the flag, so a second one finds nothing.
  EXPECT_FALSE(runTask(syncTakeKeeperNew(rig.secrets, "book1")));
  runTask(syncFinishJoinPull(rig.secrets, "book1"));
  EXPECT_FALSE(runTask(syncAwaitingJoinPull(rig.secrets, "book1")));
  // Both flags are gone as members, not left behind as false.
  EXPECT_EQ(rig.state(), (Json{{"joined", true}}));
}

TEST(SyncStateQueries, KeeperCatalogAndKeyedBucketsAreReadFromTheState) {
  QueryRig rig;
  rig.save(Json{{"keeper", true}, {"catalogSeen", true}, {"deks", {{"header", "a2V5"}, {"acc-1", ""}}}});
  EXPECT_FALSE(runTask(syncIsKeeper(rig.secrets, "book1")));  // a keeper of a book it did not join is none
  EXPECT_TRUE(runTask(syncCatalogSeen(rig.secrets, "book1")));
  // acc-1 has an entry but an empty key, so it does not count as keyed.
  EXPECT_EQ(runTask(syncKeyedBucketsOf(rig.secrets, "book1")), std::set<std::string>{"header"});
  rig.save(Json{{"keeper", true}, {"joined", true}, {"pullGaps", {{"doc-1", 4}}}});
  EXPECT_TRUE(runTask(syncIsKeeper(rig.secrets, "book1")));
  // Only the names of the gaps are kept here, not the number 4.
  EXPECT_EQ(runTask(syncBaselineOf(rig.secrets, "book1")).gapBuckets, std::set<std::string>{"doc-1"});
}

TEST(SyncStateQueries, AStateTheAppLockHoldsReachesTheCaller) {
  QueryRig rig;
  SyncSecrets unlocked{rig.store, SyncAppLock{true, Bytes(32, 7)}};
  runTask(unlocked.saveBook("book1", Json{{"awaitPull", true}}));
  EXPECT_TRUE(runTask(syncAwaitingJoinPull(unlocked, "book1")));
  // Same store as above but no key, so the throw comes from the lock and not from an absent state.
  SyncSecrets locked{rig.store, SyncAppLock{true, std::nullopt}};
  EXPECT_THROW(runTask(syncAwaitingJoinPull(locked, "book1")), SyncLocked);
}

}  // namespace
}  // namespace voma
