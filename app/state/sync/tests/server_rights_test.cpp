// Two devices on a server that checks what each device asks of it: a manager's
// device registers itself no higher than its grant, and the owner's device that
// takes the book over registers itself with the buckets its keeper serves.
#include <gtest/gtest.h>

#include "state/sync/server_cloud_sync.h"
#include "state/setup/book_setup.h"
#include "state/sync/tests/account_key_protocols.h"
#include "state/sync/tests/two_devices.h"
#include "state/members/book_members.h"

namespace voma::tests {
namespace {

std::string bookCapOf(const std::string& registration) {
  const Json body = Json::parse(registration, nullptr, false);
  return body.is_object() ? body.value("book_cap", "") : "";
}

class ServerRightsTest : public ::testing::TestWithParam<int> {
 protected:
  ServerRightsTest() : two(GetParam()) {}

  // A group that manages the whole book, as the "Managers" of a club would.
  std::string managersGroup() {
    PermissionGroup shape;
    shape.allAccounts = true;
    shape.viewTxs = TxScope::all;
    shape.manageLedger = true;
    const std::optional<PermissionGroup> added = two.a.state().members().addPermGroup(shape, "Managers");
    EXPECT_TRUE(added);
    return added ? added->id : "";
  }

  TwoDevices two;
};

TEST_P(ServerRightsTest, AManagersDeviceRegistersItselfAsSubAdminAndItsAccessPushGoesThrough) {
  const std::string bookId = two.cloudBookOnA();
  two.inviteB(bookId, {managersGroup()});
  AppState& b = two.b.state();
  ASSERT_TRUE(b.members().managesBook(bookId));
  ASSERT_NE(b.members().meOf(bookId).role, MemberRole::owner);

  // A new account is the catalog's and its own bucket's: B must hold both first.
  b.setup().addAccount("CNY", std::nullopt, std::nullopt, "Petty cash", 0, AccountType::cash);
  two.b.flush();
  const SyncReport pushed = two.b.round(bookId);
  EXPECT_EQ(pushed.status, std::nullopt);
  const std::vector<std::string> own = two.server.registrationsOf(bookId, two.b.syncIdentity().id);
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(bookCapOf(own.back()), "sub-admin");

  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  const std::vector<Account> onA = two.a.state().accountsOf(bookId);
  EXPECT_TRUE(std::any_of(onA.begin(), onA.end(), [](const Account& account) { return account.name == "Petty cash"; }));
}

TEST_P(ServerRightsTest, TheOwnersDeviceNamedToKeepTheBookRegistersItselfAsItsKeeper) {
  const std::string bookId = two.cloudBookOnA();
  two.addBAsOwnerDevice(bookId);
  const std::string bDevice = two.b.syncIdentity().id;
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  ASSERT_FALSE(two.b.syncState(bookId).value("keeper", false));

  // A leaves the book on the server and names B to keep it.
  ServerCloudSync cloudOfA(two.a.secrets(), [] { return SyncAppLock{}; });
  ASSERT_EQ(resultOf(cloudOfA.leaveBook(*two.a.state().bookById(bookId), bDevice)), std::nullopt);
  const std::size_t before = two.server.registrationsOf(bookId, bDevice).size();
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  ASSERT_TRUE(two.b.syncState(bookId).value("keeper", false)) << "B learns it keeps the book";
  // Its next round queues the access of every device before anything else; a
  // failing pull leaves that in the queue to look at.
  two.server.setFault(test::SyncFault::plainTextError);
  EXPECT_TRUE(two.b.round(bookId).status);
  two.server.setFault(test::SyncFault::none);
  const std::vector<std::string> queued = two.b.queue(bookId);
  EXPECT_NE(std::find(queued.begin(), queued.end(), "acl"), queued.end());
  EXPECT_FALSE(two.b.syncState(bookId).contains("keeperNew")) << "acted on once";
  EXPECT_EQ(two.b.round(bookId).status, std::nullopt);
  EXPECT_TRUE(two.b.queue(bookId).empty());

  const std::vector<std::string> registrations = two.server.registrationsOf(bookId, bDevice);
  ASSERT_GT(registrations.size(), before) << "B registered itself with the buckets a keeper serves";
  const Json own = Json::parse(registrations.back());
  std::map<std::string, std::string> caps;
  for (const Json& grant : own["grants"]) caps[grant.value("bucket_id", "")] = grant.value("cap", "");
  EXPECT_EQ(caps["catalog"], "write");
  EXPECT_EQ(caps[two.a.state().accountsOf(bookId).front().id], "write");
}

INSTANTIATE_TEST_SUITE_P(AccountKeys, ServerRightsTest, bothAccountKeyProtocols(), accountKeyProtocolName);

}  // namespace
}  // namespace voma::tests
