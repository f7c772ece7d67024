#include <gtest/gtest.h>

#include "domain/sync/owner_buckets.h"
#include "domain/sync/sync_box.h"
#include "domain/sync/tests/sync_rig.h"

namespace voma {
namespace {

using test::runSync;
using test::SyncRig;

std::optional<std::string> ensure(SyncRig& rig, std::vector<std::string> accounts, const std::string& bookCap = "admin",
                                  Book book = {}) {
  if (book.id.empty()) book = rig.book;
  return runSync(ensureOwnerBuckets(*rig.client, std::move(accounts), std::move(book), bookCap, "m1"));
}

Json stateOf(SyncRig& rig, const std::string& bookId = "book1") {
  return runSync(rig.client->secrets().bookState(bookId));
}

TEST(OwnerBuckets, ABookNotOnTheServerIsLeftAlone) {
  SyncRig rig;
  Book elsewhere = rig.book;
  elsewhere.id = "book9";
  EXPECT_EQ(ensure(rig, {"acc-1"}, "admin", elsewhere), std::nullopt);
  EXPECT_EQ(stateOf(rig, "book9"), Json::object());
  EXPECT_EQ(rig.server.registrations("book9"), 0);
}

TEST(OwnerBuckets, TheFirstRunRegistersEveryBucketWithAFreshKeyAndTheSameBucketsAgainSendNothing) {
  SyncRig rig;
  ASSERT_EQ(ensure(rig, {"acc-1", "acc-2"}), std::nullopt);
  EXPECT_EQ(rig.server.registrations("book1"), 1);
  const Json state = stateOf(rig);
  const std::vector<std::string> expected{"header", "acl-" + rig.device.id, "catalog", "acc-1", "acc-2"};
  EXPECT_EQ(state["buckets"], Json(expected));
  for (const std::string& bucket : expected) {
    // The server holds this device's grant and a wrap that opens to the key it keeps.
    EXPECT_EQ(rig.server.grantOf("book1", bucket, rig.device.id), "write") << bucket;
    const std::optional<std::string> wrap = rig.server.wrappedKey("book1", bucket, rig.device.id);
    ASSERT_TRUE(wrap) << bucket;
    const std::optional<Bytes> key = openSyncWrap(rig.device.encSeed, *base64ToBytes(*wrap));
    ASSERT_TRUE(key) << bucket;
    EXPECT_EQ(state["deks"][bucket], bytesToBase64(*key)) << bucket;
  }
  EXPECT_NE(state["deks"]["acc-1"], state["deks"]["acc-2"]);

  EXPECT_EQ(ensure(rig, {"acc-2", "acc-1"}), std::nullopt);
  EXPECT_EQ(rig.server.registrations("book1"), 1);
  EXPECT_EQ(stateOf(rig)["deks"], state["deks"]);

  // A new account is one more bucket: registered, with the old keys kept.
  EXPECT_EQ(ensure(rig, {"acc-2", "acc-1", "acc-3"}), std::nullopt);
  EXPECT_EQ(rig.server.registrations("book1"), 2);
  EXPECT_EQ(stateOf(rig)["deks"]["acc-1"], state["deks"]["acc-1"]);
}

TEST(OwnerBuckets, AServerThatRefusesTheCatalogIsAskedAgainWithoutIt) {
  SyncRig rig;
  rig.server.setRefuseCatalog(true);
  EXPECT_EQ(ensure(rig, {"acc-1"}), std::nullopt);
  EXPECT_EQ(rig.server.registrations("book1"), 2);
  EXPECT_EQ(stateOf(rig)["buckets"], Json({"header", "acl-" + rig.device.id, "acc-1"}));
  EXPECT_FALSE(rig.server.grantOf("book1", "catalog", rig.device.id));

  // The catalog accepted later drops the member fingerprints: every member is granted anew.
  Json state = stateOf(rig);
  state["access"] = Json{{"dmember", "fingerprint"}};
  runSync(rig.client->secrets().saveBook("book1", state));
  rig.server.setRefuseCatalog(false);
  EXPECT_EQ(ensure(rig, {"acc-1"}), std::nullopt);
  EXPECT_EQ(rig.server.grantOf("book1", "catalog", rig.device.id), "write");
  EXPECT_FALSE(stateOf(rig).contains("access"));
}

TEST(OwnerBuckets, AManagerGrantedAnAccountWhoseKeyHasNotArrivedMakesNoKeyForIt) {
  SyncRig rig;
  const SyncDevice owner = mintSyncDevice();
  rig.server.addBook("book2", {owner.id, "human", owner.signPub, owner.encPub, "admin"});
  rig.server.addDevice("book2", {rig.device.id, "human", rig.device.signPub, rig.device.encPub, "sub-admin"});
  rig.server.grant("book2", "acc-9", rig.device.id, "write");
  Book book = rig.book;
  book.id = "book2";

  EXPECT_EQ(ensure(rig, {"acc-9"}, "sub-admin", book), "need_sync");
  EXPECT_EQ(rig.server.registrations("book2"), 0);
  const Json state = stateOf(rig, "book2");
  EXPECT_FALSE(state.value("deks", Json::object()).contains("acc-9"));
  EXPECT_EQ(state["owner"], owner.id);  // the one thing a failed call keeps
}

TEST(OwnerBuckets, AManagerAsksForWriteOnTheHeader) {
  SyncRig rig;
  const SyncDevice owner = mintSyncDevice();
  rig.server.addBook("book2", {owner.id, "human", owner.signPub, owner.encPub, "admin"});
  rig.server.addDevice("book2", {rig.device.id, "human", rig.device.signPub, rig.device.encPub, "sub-admin"});
  Book book = rig.book;
  book.id = "book2";
  ASSERT_EQ(ensure(rig, {}, "sub-admin", book), std::nullopt);
  rig.server.grant("book2", "header", rig.device.id, "read");  // the owner's side narrowed it
  EXPECT_EQ(ensure(rig, {}, "sub-admin", book), std::nullopt);
  EXPECT_EQ(rig.server.registrations("book2"), 2);
  EXPECT_EQ(rig.server.grantOf("book2", "header", rig.device.id), "write");
}

TEST(OwnerBuckets, NoServerOrAnAddressWithAPasswordIsRefused) {
  SyncRig rig;
  Book book = rig.book;
  book.tlsPin.reset();
  EXPECT_EQ(ensure(rig, {}, "admin", book), "missing_server");
  book = rig.book;
  book.serverUrl = "https://user:secret@127.0.0.1:" + std::to_string(rig.server.port());
  EXPECT_EQ(ensure(rig, {}, "admin", book), "missing_server");
  EXPECT_EQ(rig.server.requests(), 0);
}

}  // namespace
}  // namespace voma
