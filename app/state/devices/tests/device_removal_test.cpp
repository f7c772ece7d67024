// Devices taken off a book on the loopback sync server, each device with a home
// of its own: the owner's further device sees the whole book until it is revoked,
// and a removed member's device learns it at its next round and keeps its copy
// until its user has seen the notice.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "domain/common/clock.h"
#include "domain/sync/sync_secrets.h"
#include "domain/sync/testing/loopback_sync_server.h"
#include "state/app_state.h"
#include "state/tests/state_fixture.h"
#include "state/transfer/book_transfers.h"

namespace voma::tests {
namespace {

struct Device {
  Device() {
    AppStateEnv env;
    env.preferencesFile = dir.filePath("prefs.ini");
    env.vaultPaths = BookStorePaths{std::filesystem::path(dir.path().toStdString()) / "support",
                                    std::filesystem::path(dir.path().toStdString()) / "docs"};
    env.secrets = secrets;
    runToEnd([&]() -> QCoro::Task<> { state = co_await AppState::load(env); }());
  }
  ~Device() {
    if (state) runToEnd(state->flushPendingWrites().settled());
  }
  SyncReport sync(const std::string& bookId) {
    std::optional<SyncRunOutcome> outcome;
    runToEnd([&]() -> QCoro::Task<> { outcome = co_await state->syncBook(bookId); }());
    runToEnd(state->flushPendingWrites());
    SyncReport report;
    report.status = outcome->status;
    report.removed = outcome->removed;
    return report;
  }
  std::size_t entriesIn(const std::string& bookId) const {
    return static_cast<std::size_t>(std::count_if(state->transactions.begin(), state->transactions.end(),
                                                  [&](const Tx& tx) { return tx.bookId == bookId; }));
  }

  QTemporaryDir dir;
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
  std::unique_ptr<AppState> state;
};

template <class T>
T await(QCoro::Task<T> task) {
  std::optional<T> result;
  runToEnd([&]() -> QCoro::Task<> { result.emplace(co_await std::move(task)); }());
  return std::move(*result);
}

class DeviceRemovalTest : public StateFixture {
 protected:
  void publish() {
    AppState& a = *owner.state;
    NewBookOptions options;
    options.name = "Club";
    options.baseCurrency = "CNY";
    AccountDraft cash;
    cash.name = "Cash";
    cash.currency = "CNY";
    options.accounts = {cash};
    runToEnd(a.addBook(options));
    cashId = a.bookAccounts(a.currentBookId).front().id;
    ASSERT_EQ(a.addTx(cashId, 500, std::nullopt, Clock::now(), TxType::expense, {}), PostTxResult::posted);
    runToEnd(a.flushPendingWrites());
    const PublishResult published =
        await(a.transfers().publishLocalBook(a.currentBookId, {}, "create-token", server.address(), server.pin()));
    ASSERT_EQ(published.error, std::nullopt);
    bookId = published.bookId;
    owner.sync(bookId);
  }

  void join(Device& other) {
    owner.sync(bookId);
    const std::vector<ClaimedBook> claims = await(other.state->pendingInvites(server.address(), server.pin()));
    ASSERT_EQ(claims.size(), 1u);
    ASSERT_TRUE(await(other.state->acceptInvite(claims.front())));
    runToEnd(other.state->flushPendingWrites());
  }

  void postByOwner() {
    ASSERT_EQ(owner.state->addTx(cashId, 800, std::nullopt, Clock::now(), TxType::expense, {}), PostTxResult::posted);
    runToEnd(owner.state->flushPendingWrites());
    owner.sync(bookId);
    owner.sync(bookId);  // a round already under way when the entry was queued does not carry it
  }

  test::LoopbackSyncServer server;
  Device owner;
  std::string bookId;
  std::string cashId;
};

TEST_F(DeviceRemovalTest, TheOwnersSecondDeviceSeesTheBookUntilItIsRevoked) {
  publish();
  Device phone;
  const std::string card = phone.state->deviceCardText;
  ExtraDevice request{owner.state->device.deviceId, card, true, bookId, "Phone", std::nullopt};
  ASSERT_EQ(await(owner.state->addExtraDevice(request)), std::nullopt);
  join(phone);
  EXPECT_EQ(phone.entriesIn(bookId), 1u);
  EXPECT_EQ(phone.state->meOf(bookId).role, MemberRole::owner);
  postByOwner();
  EXPECT_FALSE(phone.sync(bookId).status);
  EXPECT_EQ(phone.entriesIn(bookId), 2u) << "the owner's device sees everything";

  const std::vector<OwnerDevice> records = owner.state->ownerDevicesOf(bookId);
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(await(owner.state->revokeOwnerDevice(records[0].id)), std::nullopt);
  EXPECT_TRUE(owner.state->ownerDevicesOf(bookId).empty());
  postByOwner();
  const SyncReport after = phone.sync(bookId);
  EXPECT_TRUE(after.removed) << after.status.value_or("none") << ": the revoked device's next round is refused";
  EXPECT_EQ(phone.entriesIn(bookId), 2u) << "nothing written after the revocation reached it";
}

TEST_F(DeviceRemovalTest, ARemovedMembersDeviceLearnsItAndKeepsItsCopyUntilAcknowledged) {
  publish();
  Device bee;
  PermissionGroup shape;
  shape.accountIds = {cashId};
  shape.viewTxs = TxScope::all;
  const std::optional<PermissionGroup> group = owner.state->addPermGroup(shape, "Staff");
  ASSERT_TRUE(group);
  InviteRequest invite;
  invite.card = *parseDeviceCard(bee.state->deviceCardText);
  invite.groupIds = {group->id};
  invite.accountIds = {cashId};
  ASSERT_EQ(await(owner.state->inviteDevice(invite)).error, std::nullopt);
  const std::optional<Person> added =
      owner.state->addDeviceMember("Bee", bee.state->deviceCardText, DeviceKind::human, "", {group->id});
  ASSERT_TRUE(added);
  join(bee);
  ASSERT_EQ(bee.entriesIn(bookId), 1u);

  ASSERT_EQ(await(owner.state->removeMemberDevice(bee.state->device.deviceId, added->id)), std::nullopt);
  EXPECT_TRUE(owner.state->person(added->id)->boundDevices().empty());
  const SyncReport report = bee.sync(bookId);
  EXPECT_TRUE(report.removed) << report.status.value_or("none");
  ASSERT_TRUE(bee.state->pendingRemovedBook());
  EXPECT_EQ(bee.state->pendingRemovedBook()->bookId, bookId);
  EXPECT_TRUE(bee.state->bookById(bookId)) << "kept until the user has seen the notice";
  EXPECT_EQ(bee.entriesIn(bookId), 1u);
  runToEnd(bee.state->acknowledgeRemovedBook(bookId));
  EXPECT_FALSE(bee.state->bookById(bookId));
  EXPECT_EQ(bee.entriesIn(bookId), 0u);
}

}  // namespace
}  // namespace voma::tests
