/*
 * Runs the cloud calls of the app against a test server and a local secret store, and compares
 * what each call answers with what the server or the store then holds. A test builds its own rig,
 * prepares the book's sync state through SyncSecrets on the same store, and gives ServerCloudSync
 * that store with a callback for the app lock. The coroutines are run to their end one at a time
 * by runSync. Calls that change something answer with an empty optional on success and with a word
 * on failure, while for calls that fetch something the empty optional is the failure.
 */
#include <gtest/gtest.h>

#include "domain/sync/tests/pull_rig.h"
#include "domain/sync/tests/sync_rig.h"
#include "state/sync/server_cloud_sync.h"

namespace voma {
namespace {

using test::runSync;

TEST(ServerCloudSync, ObjectsFollowTheAppLockAsItIsAtEachCall) {
  test::SyncRig rig;
  const Bytes appKey(32, 0x31);
  SyncAppLock lock{true, appKey};
  // The identity and the bucket key, sealed under the app key as the lock keeps them.
  runSync(SyncSecrets(rig.store, lock).protectSecrets({}));
  runSync(SyncSecrets(rig.store, lock).saveBook("book1", Json{{"deks", {{"acc-1", bytesToBase64(Bytes(32, 7))}}}}));
  rig.server.grant("book1", "acc-1", rig.device.id, "write");

  // The callback captures the lock by reference, so the changes made to it below reach this same
  // object. With a copy, the key taken away later would go unnoticed.
  ServerCloudSync cloud(rig.store, [&lock] { return lock; });
  const Bytes file(1000, 0x44);
  EXPECT_EQ(runSync(cloud.putObject(rig.book, "acc-1", "file1", file)), std::nullopt);
  EXPECT_EQ(runSync(cloud.getObject(rig.book, "file1")), file);

  // The lock stays on and only its key is gone. Writing answers "locked", reading gives nothing,
  // and the server is asked as well to show that no part of file2 arrived.
  lock.key.reset();
  EXPECT_EQ(runSync(cloud.putObject(rig.book, "acc-1", "file2", file)), "locked");
  EXPECT_EQ(runSync(cloud.getObject(rig.book, "file1")), std::nullopt);
  EXPECT_FALSE(rig.server.object("book1", "file2"));

  // Putting the key back is enough: the same cloud object works again without being rebuilt.
  lock.key = appKey;
  EXPECT_EQ(runSync(cloud.deleteObject(rig.book, "file1")), std::nullopt);
  EXPECT_FALSE(rig.server.object("book1", "file1"));
}

TEST(ServerCloudSync, ABookIsJoinedOnlyWhenItsSyncStateSaysSo) {
  test::SyncRig rig;
  ServerCloudSync cloud(rig.store, [] { return SyncAppLock{}; });
  runSync(SyncSecrets(rig.store, SyncAppLock{}).saveBook("book1", Json{{"joined", true}}));
  // Only a boolean true counts as joined, so the text "yes" has to read as false.
  runSync(SyncSecrets(rig.store, SyncAppLock{}).saveBook("book2", Json{{"joined", "yes"}}));
  EXPECT_TRUE(runSync(cloud.isJoined("book1")));
  EXPECT_FALSE(runSync(cloud.isJoined("book2"))) << "a flag of another kind";
  EXPECT_FALSE(runSync(cloud.isJoined("book3"))) << "no sync state";
}

TEST(ServerCloudSync, TheSuccessorIsAnotherAdminDeviceAndTheBookIsHandedOverOnTheServer) {
  test::SyncRig rig;
  ServerCloudSync cloud(rig.store, [] { return SyncAppLock{}; });
  // An empty string means the question was answered and nobody can take over. It is not the empty
  // optional at the end of this test, which means the question could not be asked.
  EXPECT_EQ(runSync(cloud.successorCloudId(rig.book)), "");

  const SyncDevice owner2 = mintSyncDevice();
  const SyncDevice member = mintSyncDevice();
  // Two devices join with different caps, so the choice has to rest on "admin"; the one with
  // "write" is passed over.
  rig.server.addDevice("book1", {owner2.id, "human", owner2.signPub, owner2.encPub, "admin"});
  rig.server.addDevice("book1", {member.id, "human", member.signPub, member.encPub, "write"});
  EXPECT_EQ(runSync(cloud.successorCloudId(rig.book)), owner2.id);

  EXPECT_EQ(runSync(cloud.removeDevice(rig.book, member.id)), std::nullopt);
  EXPECT_FALSE(rig.server.hasDevice("book1", member.id));
  // Leaving names the successor, and the server keeps that name under the id of the device that
  // left.
  EXPECT_EQ(runSync(cloud.leaveBook(rig.book, owner2.id)), std::nullopt);
  EXPECT_EQ(rig.server.successorLeft("book1", rig.device.id), owner2.id);
  // Gone from the book, this device can no longer ask who else is in it.
  EXPECT_EQ(runSync(cloud.successorCloudId(rig.book)), std::nullopt);
}

TEST(ServerCloudSync, ABookIsReservedAndDeletedOnItsServer) {
  test::SyncRig rig;
  ServerCloudSync cloud(rig.store, [] { return SyncAppLock{}; });
  EXPECT_EQ(runSync(cloud.reserveBookSlot("book2", "create-token", rig.server.pin(), rig.server.address())),
            std::nullopt);
  // Copied from the rig's book so that it keeps the server details, with only the id changed to
  // the slot just reserved.
  Book book2 = rig.book;
  book2.id = "book2";
  EXPECT_EQ(runSync(cloud.deleteRemote(book2)), std::nullopt);
  EXPECT_FALSE(rig.server.hasBook("book2"));

  // A book with nothing but an id has no server to leave, which is reported as a word of its own.
  Book local;
  local.id = "b1";
  EXPECT_EQ(runSync(cloud.leaveBook(local, "")), "missing_server");
}

TEST(ServerCloudSync, APushCreatesTheBookOnItsServerAndSendsTheQueuedHeader) {
  test::SyncRig rig;
  ServerCloudSync cloud(rig.store, [] { return SyncAppLock{}; });
  SyncBookArgs args;
  args.phase = CloudSyncPhase::push;
  args.book = rig.book;
  args.book.id = "book2";
  args.book.name = "Home";
  args.book.serverKey = "create-token";
  args.isOwner = true;
  // Two keys are queued, but the arguments carry no transaction t1. Only the header is reported as
  // done, with one operation on the server.
  args.queueKeys = {"header", "tx:t1"};
  const SyncReport report = runSync(cloud.syncBook(args));
  EXPECT_EQ(report.status, std::nullopt);
  EXPECT_EQ(report.done, std::vector<std::string>{"header"});
  EXPECT_EQ(report.pushedCount, 1);
  EXPECT_EQ(rig.server.storedOps("book2").size(), 1u);
  // No state was saved for book2 beforehand, so the bucket keys found here were stored by the push
  // itself.
  EXPECT_TRUE(runSync(SyncSecrets(rig.store, {}).bookState("book2")).contains("deks"));
}

// A pull reads what another device pushed, hands each record over with the
// device the server names as its writer, and moves the read position past it.
TEST(ServerCloudSync, APullHandsOverATransactionAnotherDevicePushed) {
  test::PullRig rig;
  rig.bucket("acc-1");
  // The number the server gave this operation is kept, because the pull has to leave "applied" at
  // exactly that value.
  const std::int64_t seq = rig.put("acc-1", test::txPut("t1", "acc-1"), "peer-device");
  ServerCloudSync cloud(rig.store, [] { return SyncAppLock{}; });
  // The state is read, changed and saved whole, so the bucket key put there by the rig stays in
  // it.
  Json joined = rig.state();
  joined["joined"] = true;
  rig.saveState(joined);
  const SyncReport report = runSync(cloud.syncBook(rig.args));
  EXPECT_EQ(report.status, std::nullopt);
  EXPECT_EQ(rig.pulledTxIds(), std::vector<std::string>{"t1"});
  ASSERT_EQ(rig.pulled.size(), 1u);
  EXPECT_EQ(rig.pulled[0]["_syncWriterDevice"], "peer-device");
  // At least one page: how the server splits its answer is not part of what is tested.
  EXPECT_GE(rig.pagesStored, 1);
  EXPECT_EQ(rig.state().value("applied", std::int64_t{0}), seq);
}

}  // namespace
}  // namespace voma
