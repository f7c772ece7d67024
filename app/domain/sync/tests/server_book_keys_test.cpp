#include <gtest/gtest.h>

#include "domain/sync/server_book_keys.h"
#include "domain/sync/sync_box.h"
#include "domain/sync/tests/sync_rig.h"

namespace voma {
namespace {

using test::runSync;
using test::SyncRig;

SyncBookPlace placeOf(const SyncRig& rig, const std::string& bookId = "book1") {
  return {bookId, rig.server.address(), rig.server.pin()};
}

std::string wrapTo(const std::string& encPub, const Bytes& key) {
  return bytesToBase64(sealSyncWrap(*base64ToBytes(encPub), key));
}

// What a device finds when it opens its wrap of a bucket on the server.
std::optional<Bytes> openedOnServer(const SyncRig& rig, const std::string& bucket, const SyncDevice& device) {
  const std::optional<std::string> wrap = rig.server.wrappedKey("book1", bucket, device.id);
  if (!wrap) return std::nullopt;
  return openSyncWrap(device.encSeed, *base64ToBytes(*wrap));
}

// ---- Granted keys

TEST(ServerBookKeysMerge, GrantedWrapsAreTakenInAndUngrantedAccountKeysGoOnlyWhenAsked) {
  const Bytes granted(32, 0x11);
  for (const bool drop : {true, false}) {
    SyncRig rig;
    rig.server.grant("book1", "acc-1", rig.device.id, "read");
    rig.server.setWrappedKey("book1", "acc-1", rig.device.id, wrapTo(rig.device.encPub, granted));
    // A wrap this device cannot open is listed but gives no key.
    rig.server.grant("book1", "acc-2", rig.device.id, "write");
    rig.server.setWrappedKey("book1", "acc-2", rig.device.id, bytesToBase64(Bytes(80, 3)));
    BucketKeys keys{{"acc-old", bytesToBase64(Bytes(32, 9))}, {"header", bytesToBase64(Bytes(32, 8))}};
    SelfWraps wraps;
    Json state = Json::object();

    ServerBookKeys bookKeys;
    const GrantMerge merge =
        runSync(bookKeys.mergeGrantedDeks(*rig.client, placeOf(rig), rig.device, drop, state, keys, wraps));

    EXPECT_EQ(merge.added, std::set<std::string>{"acc-1"});
    EXPECT_EQ(merge.caps, (std::map<std::string, std::string>{{"acc-1", "read"}, {"acc-2", "write"}}));
    EXPECT_EQ(merge.granted, (std::set<std::string>{"acc-1", "acc-2"}));
    EXPECT_FALSE(merge.moved);
    EXPECT_EQ(merge.owner, rig.device.id);
    EXPECT_EQ(keys["acc-1"], bytesToBase64(granted));
    EXPECT_FALSE(keys.count("acc-2"));
    EXPECT_EQ(keys.count("acc-old"), drop ? 0u : 1u) << drop;
    EXPECT_TRUE(keys.count("header"));
  }
}

TEST(ServerBookKeysMerge, ADifferentKeyForAHeldBucketMovesTheBookAndAFailedReadChangesNothing) {
  SyncRig rig;
  const Bytes granted(32, 0x22);
  rig.server.grant("book1", "acc-1", rig.device.id, "write");
  rig.server.setWrappedKey("book1", "acc-1", rig.device.id, wrapTo(rig.device.encPub, granted));
  BucketKeys keys{{"acc-1", bytesToBase64(Bytes(32, 0x21))}};
  SelfWraps wraps;
  Json state = Json::object();
  ServerBookKeys bookKeys;

  GrantMerge merge = runSync(bookKeys.mergeGrantedDeks(*rig.client, placeOf(rig), rig.device, false, state, keys, wraps));
  EXPECT_TRUE(merge.moved);
  EXPECT_TRUE(merge.added.empty());
  EXPECT_EQ(keys["acc-1"], bytesToBase64(granted));

  const BucketKeys before = keys;
  merge = runSync(bookKeys.mergeGrantedDeks(*rig.client, placeOf(rig, "ghost"), rig.device, true, state, keys, wraps));
  EXPECT_FALSE(merge.granted);
  EXPECT_FALSE(merge.owner);
  EXPECT_EQ(keys, before);
}

TEST(ServerBookKeysDevices, ListsEveryDeviceAndMarksTheAdmins) {
  SyncRig rig;
  const SyncDevice member = mintSyncDevice();
  rig.server.addDevice("book1", {member.id, "human", member.signPub, member.encPub, "write"});
  ServerBookKeys bookKeys;
  const auto devices = runSync(bookKeys.bookDevices(*rig.client, placeOf(rig), rig.device));
  EXPECT_EQ(devices, (std::map<std::string, std::string>{{rig.device.id, rig.device.encPub},
                                                          {rig.device.id + "|admin", rig.device.encPub},
                                                          {member.id, member.encPub}}));
  EXPECT_TRUE(runSync(bookKeys.bookDevices(*rig.client, placeOf(rig, "ghost"), rig.device)).empty());
}

TEST(ServerBookKeysKnown, OnlyFullCardsOfTheMembersBoundDevicesNameAKey) {
  const SyncDevice phone = mintSyncDevice();
  const SyncDevice laptop = mintSyncDevice();
  const SyncDevice other = mintSyncDevice();
  Person member;
  member.id = "m1";
  member.devices = std::vector<MemberDevice>{
      {phone.id, phone.card().payload(), 0},
      {laptop.id, laptop.card().shortCode(), 0},   // a short code carries no key
      {"dmismatch0001", other.card().payload(), 0},  // a card of another device
  };
  Person older;  // an older record: one device code only
  older.id = "m2";
  older.deviceCode = laptop.card().payload();
  EXPECT_EQ(knownDeviceKeysOfMembers({member, older}),
            (KnownDeviceKeys{{phone.id, phone.encPub}, {laptop.id, laptop.encPub}}));
}

// ---- Key repair

struct RepairRig : SyncRig {
  RepairRig() {
    server.grant("book1", "acc-1", device.id, "write");
    server.setWrappedKey("book1", "acc-1", device.id, wrapTo(device.encPub, key));
  }

  KeyRepair repair(const KnownDeviceKeys& known = {}) {
    ServerBookKeys bookKeys;
    bookKeys.setKnownDevices([known](const std::string& bookId) {
      return bookId == "book1" ? known : KnownDeviceKeys{};
    });
    return runSync(bookKeys.repairBucketKeys(*client, placeOf(*this), device, state, keys));
  }

  Bytes key = Bytes(32, 0x5a);
  Json state = Json::object();
  BucketKeys keys;
};

TEST(ServerBookKeysRepair, OnlyDevicesWhoseCardsTheBookHoldsGetAKey) {
  RepairRig rig;
  const SyncDevice known = mintSyncDevice();
  const SyncDevice impostor = mintSyncDevice();  // the server offers its key in a known device's name
  const SyncDevice stranger = mintSyncDevice();
  rig.server.addKeyRequest("book1", known.id, "acc-1", known.encPub, 1);
  rig.server.addKeyRequest("book1", "dfeed0000000000001", "acc-1", impostor.encPub, 1);
  rig.server.addKeyRequest("book1", stranger.id, "acc-1", stranger.encPub, 1);

  const KeyRepair result =
      rig.repair({{known.id, known.encPub}, {"dfeed0000000000001", mintSyncDevice().encPub}});

  EXPECT_EQ(result.error, std::nullopt);
  EXPECT_TRUE(result.supported);
  EXPECT_EQ(openedOnServer(rig, "acc-1", known), rig.key);
  EXPECT_FALSE(rig.server.wrappedKey("book1", "acc-1", "dfeed0000000000001"));
  EXPECT_FALSE(rig.server.wrappedKey("book1", "acc-1", stranger.id));
  // The answering device learnt its own key on the way, and the state was saved.
  EXPECT_EQ(rig.keys["acc-1"], bytesToBase64(rig.key));
  const Json saved = runSync(rig.client->secrets().bookState("book1"));
  EXPECT_EQ(saved["deks"]["acc-1"], bytesToBase64(rig.key));
  EXPECT_EQ(saved["accountKeyProtocol"], 2);
  EXPECT_EQ(saved["keyRepairAfterBucket"], "");
}

TEST(ServerBookKeysRepair, FullPagesMoveTheCursorAndTheNinthPageWaitsForTheNextCall) {
  RepairRig rig;
  char id[32];
  for (int i = 0; i < 9 * kKeyRepairPageSize; ++i) {
    std::snprintf(id, sizeof id, "d%016d", i);
    rig.server.addKeyRequest("book1", id, "acc-1", rig.device.encPub, 1);
  }
  EXPECT_EQ(rig.repair().error, std::nullopt);
  EXPECT_EQ(rig.server.keyRequestPages("book1"), kKeyRepairMaxPages);
  std::snprintf(id, sizeof id, "d%016d", kKeyRepairMaxPages * kKeyRepairPageSize - 1);
  Json saved = runSync(rig.client->secrets().bookState("book1"));
  EXPECT_EQ(saved["keyRepairAfterBucket"], "acc-1");
  EXPECT_EQ(saved["keyRepairAfterDevice"], id);

  // The next call reads the ninth page, then an empty one, and starts over after it.
  EXPECT_EQ(rig.repair().error, std::nullopt);
  EXPECT_EQ(rig.server.keyRequestPages("book1"), kKeyRepairMaxPages + 2);
  saved = runSync(rig.client->secrets().bookState("book1"));
  EXPECT_EQ(saved["keyRepairAfterDevice"], "");
}

TEST(ServerBookKeysRepair, ARequestWithoutAUsableEpochStopsTheRepair) {
  for (const std::optional<long long> epoch : {std::optional<long long>(0), std::optional<long long>()}) {
    RepairRig rig;
    const SyncDevice asker = mintSyncDevice();
    rig.server.addKeyRequest("book1", asker.id, "acc-1", asker.encPub, epoch);
    const KeyRepair result = rig.repair({{asker.id, asker.encPub}});
    EXPECT_EQ(result.error, "invalid");
    EXPECT_FALSE(rig.server.wrappedKey("book1", "acc-1", asker.id));
  }
}

TEST(ServerBookKeysRepair, AnOlderServerIsAskedAtTheDocumentPathAndNoServerAtAllIsUnsupported) {
  RepairRig rig;
  const SyncDevice asker = mintSyncDevice();
  rig.state["accountKeyProtocol"] = 2;
  rig.server.setDocKeyRequestsOnly(true);
  rig.server.addKeyRequest("book1", asker.id, "acc-1", asker.encPub, 3);
  const KeyRepair result = rig.repair({{asker.id, asker.encPub}});
  EXPECT_EQ(result.error, std::nullopt);
  EXPECT_TRUE(result.supported);
  EXPECT_EQ(openedOnServer(rig, "acc-1", asker), rig.key);
  EXPECT_FALSE(rig.state.contains("accountKeyProtocol"));

  ServerBookKeys bookKeys;
  const KeyRepair none =
      runSync(bookKeys.repairBucketKeys(*rig.client, placeOf(rig, "ghost"), rig.device, rig.state, rig.keys));
  EXPECT_EQ(none.error, std::nullopt);
  EXPECT_FALSE(none.supported);
}

}  // namespace
}  // namespace voma
