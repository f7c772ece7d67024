#include <gtest/gtest.h>

#include "domain/sync/book_server_admin.h"
#include "domain/sync/tests/sync_rig.h"

namespace voma {
namespace {

using test::runSync;
using test::ServerDevice;
using test::SyncRig;

ServerDevice rowOf(const SyncDevice& device, const std::string& bookCap, const std::string& kind = "human") {
  return {device.id, kind, device.signPub, device.encPub, bookCap};
}

SyncWord reserve(SyncRig& rig, const std::string& bookId, const std::string& token = "create-token") {
  return runSync(reserveBookSlot(*rig.client, bookId, token, rig.server.pin(), rig.server.address()));
}

TEST(BookServerAdmin, ReservingABookIdIsDoneOnceItIsThisDevicesAndRefusedWhenAnotherHoldsIt) {
  SyncRig rig;
  EXPECT_EQ(reserve(rig, "book2"), std::nullopt);
  EXPECT_TRUE(rig.server.hasDevice("book2", rig.device.id));
  // Taken already, by an earlier attempt of this device alone.
  EXPECT_EQ(reserve(rig, "book2"), std::nullopt);

  const SyncDevice other = mintSyncDevice();
  rig.server.addDevice("book2", rowOf(other, "write"));
  EXPECT_EQ(reserve(rig, "book2"), "exists");
  rig.server.addBook("book3", rowOf(other, "admin"));  // this device cannot even list it
  EXPECT_EQ(reserve(rig, "book3"), "exists");

  const int sent = rig.server.requests();
  EXPECT_EQ(reserve(rig, "book4", ""), "missing_server");
  EXPECT_EQ(reserve(rig, "book 4"), "invalid_book");
  EXPECT_EQ(rig.server.requests(), sent);
}

TEST(BookServerAdmin, LeavingRemovingAndDeletingCountAGoneBookOrDeviceAsDone) {
  SyncRig rig;
  Book ghost = rig.book;
  ghost.id = "ghost";
  EXPECT_EQ(runSync(leaveBook(*rig.client, ghost, "")), std::nullopt);
  EXPECT_EQ(runSync(deleteRemoteBook(*rig.client, ghost)), std::nullopt);
  EXPECT_EQ(runSync(removeBookDevice(*rig.client, rig.book, "dgone0000000001")), std::nullopt);
}

TEST(BookServerAdmin, ADeviceIsTakenOffAndTheBookLeftToASuccessor) {
  SyncRig rig;
  const SyncDevice other = mintSyncDevice();
  rig.server.addDevice("book1", rowOf(other, "write"));
  EXPECT_EQ(runSync(removeBookDevice(*rig.client, rig.book, other.id)), std::nullopt);
  EXPECT_FALSE(rig.server.hasDevice("book1", other.id));

  const int sent = rig.server.requests();
  EXPECT_EQ(runSync(leaveBook(*rig.client, rig.book, "d bad")), "invalid");
  EXPECT_EQ(runSync(removeBookDevice(*rig.client, rig.book, "")), "invalid");
  EXPECT_EQ(rig.server.requests(), sent);

  EXPECT_EQ(runSync(leaveBook(*rig.client, rig.book, other.id)), std::nullopt);
  EXPECT_EQ(rig.server.successorLeft("book1", rig.device.id), other.id);
  EXPECT_FALSE(rig.server.hasDevice("book1", rig.device.id));
}

TEST(BookServerAdmin, DeletingTheBookForgetsItsSyncStateHereToo) {
  SyncRig rig;
  rig.holdBucket("acc-1", Bytes(32, 1));
  EXPECT_EQ(runSync(deleteRemoteBook(*rig.client, rig.book)), std::nullopt);
  EXPECT_FALSE(rig.server.hasBook("book1"));
  EXPECT_EQ(runSync(rig.client->secrets().bookState("book1")), Json::object());

  Book local = rig.book;
  local.serverUrl.reset();
  EXPECT_EQ(runSync(deleteRemoteBook(*rig.client, local)), "missing_server");
}

TEST(BookServerAdmin, AdminPeersAreOnlyTheAdminDevicesWhoseCardsTheBookHolds) {
  SyncRig rig;
  const SyncDevice peer = mintSyncDevice();
  const SyncDevice unknown = mintSyncDevice();
  const SyncDevice swapped = mintSyncDevice();  // listed with a key other than its card's
  const SyncDevice robot = mintSyncDevice();
  const SyncDevice member = mintSyncDevice();
  rig.server.addDevice("book1", rowOf(peer, "admin"));
  rig.server.addDevice("book1", rowOf(unknown, "admin"));
  rig.server.addDevice("book1", rowOf(swapped, "admin"));
  rig.server.addDevice("book1", rowOf(robot, "admin", "robot"));
  rig.server.addDevice("book1", rowOf(member, "write"));
  const KnownDeviceKeys known{{peer.id, peer.encPub},
                              {swapped.id, mintSyncDevice().encPub},
                              {robot.id, robot.encPub},
                              {member.id, member.encPub},
                              {rig.device.id, rig.device.encPub}};

  const std::vector<DeviceCard> peers = runSync(adminPeers(*rig.client, rig.book, known));
  ASSERT_EQ(peers.size(), 1u);
  EXPECT_EQ(peers.front(), (DeviceCard{peer.id, "human", peer.signPub, peer.encPub}));

  std::set<std::string> everyId;
  const auto admins = runSync(ownerAdminIds(*rig.client, rig.book, [&](std::set<std::string> ids) { everyId = ids; }));
  ASSERT_TRUE(admins);
  EXPECT_EQ(std::set<std::string>(admins->begin(), admins->end()),
            (std::set<std::string>{peer.id, unknown.id, swapped.id, robot.id}));
  EXPECT_EQ(everyId.size(), 6u);
  const auto ids = runSync(bookDeviceIds(*rig.client, rig.book));
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->size(), 6u);
}

TEST(BookServerAdmin, AdminIdsAreReadOnlyFromAnObjectWithADeviceList) {
  struct Case {
    std::string body;
    std::optional<std::vector<std::string>> ids;
  };
  const Case cases[] = {
      {R"({"devices":[{"device_id":"dme","book_cap":"admin"},{"device_id":"d2","book_cap":"admin"},)"
       R"({"device_id":"d3","book_cap":"write"},{"device_id":"","book_cap":"admin"},7]})",
       std::vector<std::string>{"d2"}},
      {R"([{"device_id":"d2","book_cap":"admin"}])", std::nullopt},
      {R"({"devices":[{"device_id":5,"book_cap":"admin"}]})", std::nullopt},
      {R"({"devices":{}})", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ownerAdminIdsFromBody(c.body, "dme"), c.ids) << c.body;
}

TEST(BookServerAdmin, InvitationsAreReadWithTheirExpiryAndAnExpiryThatIsNoDateIsZero) {
  const std::string body =
      R"({"devices":[{"device_id":"d1","invite_status":"claimed","invite_expires_at":"2026-01-02T03:04:05Z"},)"
      R"({"device_id":"d2","invite_status":"pending","invite_expires_at":"soon"},)"
      R"({"device_id":"d3","invite_status":"pending"},{"device_id":"d4"}]})";
  const auto invites = inviteStatesFromBody(body);
  ASSERT_TRUE(invites);
  EXPECT_EQ(*invites, (std::map<std::string, InviteState>{{"d1", {1767323045000, "claimed"}},
                                                           {"d2", {0, "pending"}},
                                                           {"d3", {0, "pending"}}}));
  EXPECT_FALSE(inviteStatesFromBody("[]"));
}

TEST(BookServerAdmin, TheRecordedOwnerIsTheOneTheStateNoted) {
  SyncRig rig;
  EXPECT_EQ(runSync(recordedOwner(*rig.client, "book1")), std::nullopt);
  runSync(rig.client->secrets().saveBook("book1", Json{{"owner", "downer0001"}}));
  EXPECT_EQ(runSync(recordedOwner(*rig.client, "book1")), "downer0001");
}

}  // namespace
}  // namespace voma
