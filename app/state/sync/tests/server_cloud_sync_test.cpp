#include <gtest/gtest.h>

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

  ServerCloudSync cloud(rig.store, [&lock] { return lock; });
  const Bytes file(1000, 0x44);
  EXPECT_EQ(runSync(cloud.putObject(rig.book, "acc-1", "file1", file)), std::nullopt);
  EXPECT_EQ(runSync(cloud.getObject(rig.book, "file1")), file);

  lock.key.reset();
  EXPECT_EQ(runSync(cloud.putObject(rig.book, "acc-1", "file2", file)), "locked");
  EXPECT_EQ(runSync(cloud.getObject(rig.book, "file1")), std::nullopt);
  EXPECT_FALSE(rig.server.object("book1", "file2"));

  lock.key = appKey;
  EXPECT_EQ(runSync(cloud.deleteObject(rig.book, "file1")), std::nullopt);
  EXPECT_FALSE(rig.server.object("book1", "file1"));
}

TEST(ServerCloudSync, HandingBooksOverIsNotBuiltAndSaysSo) {
  ServerCloudSync cloud(std::make_shared<MemorySecretStore>(), [] { return SyncAppLock{}; });
  Book book;
  book.id = "b1";
  EXPECT_EQ(runSync(cloud.leaveBook(book, "")), "connect");
  EXPECT_EQ(runSync(cloud.successorCloudId(book)), std::nullopt);
}

}  // namespace
}  // namespace voma
