// Devices taken off a shared book on the loopback sync server, each device with a
// home of its own. Bucket keys are not changed when a device goes: what keeps
// later entries from it is the server, which refuses every request the device
// signs for the book. So each way of taking B off is checked end to end: B's next
// round reports the removal, B never holds an entry written after it, and B's own
// signed requests for the book's records and keys are refused although they were
// answered while B belonged.
#include <gtest/gtest.h>

#include "domain/common/clock.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/sync_book_requests.h"
#include "domain/sync/sync_pull_page.h"
#include "state/sync/tests/account_key_protocols.h"
#include "state/sync/tests/two_devices.h"
#include "state/members/book_members.h"
#include "state/catalog/book_catalog.h"
#include "state/ledger/book_ledger.h"
#include "state/devices/owner_device_desk.h"

namespace voma::tests {
namespace {

enum class TakeOff { revokeOwnerDevice, removeMembersDevice, deleteMember };

struct Removal {
  const char* name;
  TakeOff how;
};

std::ostream& operator<<(std::ostream& out, const Removal& removal) { return out << removal.name; }

// Each way of taking B off, under each way account keys travel.
class DeviceRemovalTest : public ::testing::TestWithParam<std::tuple<Removal, int>> {
 protected:
  DeviceRemovalTest() : two(std::get<1>(GetParam())) {}

  // A's cloud book with one entry; B comes in as the row says: as one of A's own
  // devices, or as a member whose group sees the cash box.
  void bringBIn(TakeOff how) {
    bookId = two.cloudBookOnA();
    cashId = two.a.state().accountsOf(bookId).front().id;
    before = postOnA("before B came");
    if (how == TakeOff::revokeOwnerDevice) return two.addBAsOwnerDevice(bookId);
    PermissionGroup shape;
    shape.accountIds = {cashId};
    shape.viewTxs = TxScope::all;
    const std::optional<PermissionGroup> staff = two.a.state().members().addPermGroup(shape, "Staff");
    ASSERT_TRUE(staff);
    two.inviteB(bookId, {staff->id});
  }

  std::optional<std::string> takeBOff(TakeOff how) {
    AppState& a = two.a.state();
    const std::string bDevice = two.b.syncIdentity().id;
    if (how == TakeOff::revokeOwnerDevice) {
      const std::vector<OwnerDevice> records = a.members().ownerDevicesOf(bookId);
      if (records.size() != 1) return "A keeps " + std::to_string(records.size()) + " owner devices";
      return resultOf(a.ownerDeviceDesk().revokeOwnerDevice(records.front().id));
    }
    const std::string memberId = bMemberId();
    if (how == TakeOff::removeMembersDevice) return resultOf(a.ownerDeviceDesk().removeMemberDevice(bDevice, memberId));
    return resultOf(a.members().deleteMember(memberId));
  }

  // The member whose devices include B's.
  std::string bMemberId() {
    const std::string bDevice = two.b.syncIdentity().id;
    for (const Person& member : two.a.state().members().membersOf(bookId)) {
      for (const MemberDevice& device : member.boundDevices()) {
        if (device.id == bDevice) return member.id;
      }
    }
    return {};
  }

  // A posts an expense on the cash box and pushes it; answers its id.
  std::string postOnA(const std::string& note) {
    AppState& a = two.a.state();
    TxExtras extras;
    extras.note = note;
    EXPECT_EQ(a.ledger().addTx(cashId, 800, std::nullopt, Clock::now(), TxType::expense, extras), PostTxResult::posted);
    two.a.flush();
    EXPECT_EQ(two.a.round(bookId).status, std::nullopt);
    for (const Tx& tx : a.transactions) {
      if (tx.bookId == bookId && tx.note == note) return tx.id;
    }
    return {};
  }

  bool bHolds(const std::string& txId) {
    const std::vector<Tx>& txs = two.b.state().transactions;
    return std::any_of(txs.begin(), txs.end(), [&](const Tx& tx) { return tx.id == txId; });
  }

  // The requests B signs to read the book: the pull of the whole book and of the
  // cash box, and its grants with their wrapped keys; once it is off, also
  // registering itself again with a grant on the cash box.
  std::vector<std::pair<std::string, SyncReply>> bAsksForTheBook(bool andRegisters) {
    CloudSyncClient client(two.b.secrets(), {});
    const SyncDevice device = two.b.syncIdentity();
    const SyncBookPlace place{bookId, two.server.address(), two.server.pin()};
    Json again = Json::object();
    again["kind"] = "human";
    again["sign_pubkey"] = device.card().signPublicKey;
    again["enc_pubkey"] = device.card().encPublicKey;
    again["book_cap"] = "read";
    again["account_access"] = Json{{"mode", "inherit"}, {"cap", "write"}, {"all_accounts", false}, {"account_ids", Json::array()}};
    again["buckets"] = Json::array({Json{{"bucket_id", cashId}, {"type", "account"}}});
    again["grants"] = Json::array({Json{{"bucket_id", cashId}, {"cap", "read"}, {"epoch", 1}}});
    // Any wrap will do: the server must refuse the device before it looks at one.
    again["wrapped_keys"] = Json::array({Json{{"bucket_id", cashId}, {"ciphertext", bytesToBase64(Bytes(92, 7))}}});
    std::vector<std::pair<std::string, SyncReply>> replies;
    replies.emplace_back("pull", resultOf(pullSyncPage(client, place, device, 0, "")));
    replies.emplace_back("pull of the cash box", resultOf(pullSyncPage(client, place, device, 0, cashId)));
    replies.emplace_back("grants", resultOf(sendBookRequest(client, place, device, kSyncGet, "/grants")));
    if (!andRegisters) return replies;
    replies.emplace_back("registering itself",
                         resultOf(sendBookRequest(client, place, device, kSyncPut, "/devices/" + device.id, again)));
    return replies;
  }

  TwoDevices two;
  std::string bookId;
  std::string cashId;
  std::string before;
};

TEST_P(DeviceRemovalTest, TheDeviceTakenOffLearnsItAndNeverReceivesLaterEntries) {
  const Removal row = std::get<0>(GetParam());
  bringBIn(row.how);
  const std::string bDevice = two.b.syncIdentity().id;
  const std::string whileIn = postOnA("while B belongs");
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  EXPECT_TRUE(bHolds(before));
  EXPECT_TRUE(bHolds(whileIn));
  if (row.how == TakeOff::revokeOwnerDevice) EXPECT_EQ(two.b.state().members().meOf(bookId).role, MemberRole::owner);
  for (const auto& [what, reply] : bAsksForTheBook(false)) {
    EXPECT_EQ(reply.status, 200) << what << " while B belongs: " << reply.text;
  }

  ASSERT_EQ(takeBOff(row.how), std::nullopt);
  EXPECT_FALSE(two.server.hasDevice(bookId, bDevice));
  EXPECT_TRUE(bMemberId().empty()) << "no member of A's book holds B's device any more";
  if (row.how == TakeOff::revokeOwnerDevice) EXPECT_TRUE(two.a.state().members().ownerDevicesOf(bookId).empty());
  const std::string after = postOnA("after B left");
  ASSERT_TRUE(serverTxs(two.server, two.a, bookId).count(after)) << "the later entry is on the server";

  const SyncReport report = two.b.round(bookId);
  EXPECT_TRUE(report.removed) << report.status.value_or("none");
  EXPECT_FALSE(bHolds(after));
  const std::vector<std::pair<std::string, SyncReply>> refusals = bAsksForTheBook(true);
  for (const auto& [what, reply] : refusals) {
    EXPECT_TRUE(reply.status == 403 || reply.status == 404) << what << " answered " << reply.status;
    for (const auto& [bucket, box] : two.server.storedOps(bookId)) {
      EXPECT_EQ(reply.text.find(box), std::string::npos) << what << " carried a sealed record of " << bucket;
    }
  }
  // Registering itself again did not let B back in.
  EXPECT_FALSE(two.server.hasDevice(bookId, bDevice));
  EXPECT_FALSE(two.server.wrappedKey(bookId, cashId, bDevice)) << "the server hands B no key any more";

  // B keeps its copy until its user has seen the notice, then it is wiped.
  ASSERT_TRUE(two.b.state().catalog().pendingRemovedBook());
  EXPECT_EQ(two.b.state().catalog().pendingRemovedBook()->bookId, bookId);
  EXPECT_EQ(two.b.state().catalog().pendingRemovedBook()->kind, BookFeedbackKind::removed)
      << "B was taken off the book; it did not leave";
  EXPECT_TRUE(two.b.state().bookById(bookId));
  EXPECT_TRUE(bHolds(whileIn));
  runToEnd(two.b.state().catalog().acknowledgeRemovedBook(bookId));
  EXPECT_FALSE(two.b.state().bookById(bookId));
  EXPECT_FALSE(bHolds(before));
  EXPECT_FALSE(bHolds(whileIn));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DeviceRemovalTest,
    ::testing::Combine(::testing::Values(Removal{"AnOwnerDeviceRevoked", TakeOff::revokeOwnerDevice},
                                         Removal{"AMembersDeviceRemoved", TakeOff::removeMembersDevice},
                                         Removal{"AMemberDeleted", TakeOff::deleteMember}),
                       bothAccountKeyProtocols()),
    [](const ::testing::TestParamInfo<std::tuple<Removal, int>>& info) {
      const ::testing::TestParamInfo<int> protocol(std::get<1>(info.param), info.index);
      return std::string(std::get<0>(info.param).name) + "_" + accountKeyProtocolName(protocol);
    });

}  // namespace
}  // namespace voma::tests
