// Binding this device's cloud identity: the placeholder id leaves members,
// entries, routes and documents; a second binding, or one the app lock holds,
// changes nothing.
#include <gtest/gtest.h>

#include "state/devices/tests/device_cloud_fake.h"
#include "state/tests/ledger_fixture.h"
#include "state/members/book_members.h"
#include "state/profile/app_lock.h"

namespace voma::tests {
namespace {

// Binds a state to the cloud identity that the device fake answers and checks what changes. SetUp
// installs the fake before the book is made, with no card yet, so the state keeps the placeholder
// id until a case sets a card and calls bind(). The fake is shared between fixture and state, so
// its card, lock and call count can be changed between bindings.
const std::string kSelf = "d00000000000000a1";
const std::string kPhone = "d00000000000000b2";

class CloudIdentityTest : public LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    fake = std::make_shared<DeviceCloudFake>();
    cloud = fake;
    withBook();
  }

  // A book made before the identity existed: everything names "p-me".
  void placeholderBook() {
    ASSERT_EQ(state->device.deviceId, "p-me");
    Person me;
    me.id = "p-me";
    me.role = MemberRole::owner;
    // The placeholder sits beside a real phone, so binding has to replace the first entry and
    // leave the second as it is.
    me.devices = std::vector<MemberDevice>{{"p-me", "old", 0}, {kPhone, testCard(kPhone).payload(), 0}};
    Person other;
    other.id = "m-2";
    access().members()["b1"] = {me, other};
    Tx tx;
    tx.id = "t-1";
    tx.bookId = "b1";
    tx.accountId = "a-cny";
    tx.memberId = "p-me";
    tx.at = 42;
    state->transactions = {tx};
    DocPipeline route;
    route.bookId = "b1";
    route.steps = {DocStep{"s1", DocStepType::approve, {"p-me"}}};
    // A non-zero at makes the reset visible: binding puts it back to 0.
    route.at = 7;
    // The copy also carries at 7 but has no steps, so it never names the placeholder; its at must
    // still drop to 0.
    DocPipeline untouched = route;
    untouched.kind = BookDocKind::advance;
    untouched.steps = {};
    access().pipelines() = {route, untouched};
    BookDoc doc;
    doc.id = "doc-1";
    doc.bookId = "b1";
    doc.applicantId = "p-me";
    doc.version = 3;
    access().docs() = {doc};
  }

  void bind() { runToEnd(access().bindIdentity()); }

  std::shared_ptr<DeviceCloudFake> fake;
};

TEST_F(CloudIdentityTest, BindingMovesEveryTraceOfThePlaceholderToTheDeviceId) {
  placeholderBook();
  fake->card = testCard(kSelf);
  bind();
  AppState& s = *state;
  EXPECT_EQ(s.device.deviceId, kSelf);
  EXPECT_EQ(s.device.deviceCode, testCard(kSelf).shortCode());
  EXPECT_EQ(s.deviceCardText, testCard(kSelf).payload());

  const std::vector<Person> members = s.members().membersOf("b1");
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].id, kSelf);
  EXPECT_EQ(members[0].boundDevices(), (std::vector<MemberDevice>{{kSelf, testCard(kSelf).payload(), 0},
                                                                  {kPhone, testCard(kPhone).payload(), 0}}));
  EXPECT_EQ(members[1].id, "m-2");
  EXPECT_EQ(s.members().me().id, kSelf);
  EXPECT_TRUE(s.members().isMe(kSelf)) << "the same-person checks hold after binding";
  EXPECT_TRUE(s.members().isBookOwner());

  EXPECT_EQ(s.transactions[0].memberId, kSelf);
  EXPECT_EQ(s.transactions[0].at, 42);
  EXPECT_EQ(access().pipelines()[0].steps[0].memberIds, (std::vector<std::string>{kSelf}));
  EXPECT_EQ(access().pipelines()[0].at, 0);
  EXPECT_EQ(access().pipelines()[1].at, 0) << "every route is sent again";
  EXPECT_EQ(access().docs()[0].applicantId, kSelf);
  EXPECT_EQ(access().docs()[0].version, 3);
  // Pending writes have to reach the store before the row is read back.
  flush();
  const std::optional<Json> stored = row("t-1");
  ASSERT_TRUE(stored) << "the moved entry is written again";
  EXPECT_EQ((*stored)["memberId"], kSelf);
}

TEST_F(CloudIdentityTest, ABoundIdentityOrALockedOneChangesNothing) {
  placeholderBook();
  // With locked set, identity() throws SyncLocked before it looks at the card, so no id reaches
  // the state.
  fake->locked = true;
  bind();
  EXPECT_EQ(state->device.deviceId, "p-me") << "the app lock holds the identity's secret";

  fake->locked = false;
  fake->card = testCard(kSelf);
  bind();
  ASSERT_EQ(state->device.deviceId, kSelf);
  ASSERT_EQ(state->device.deviceCode, testCard(kSelf).shortCode());
  // Works as a marker: a binding that ran its move again would turn this 9 into 0.
  access().pipelines()[0].at = 9;
  const std::vector<Person> members = state->members().membersOf("b1");
  bind();
  EXPECT_EQ(access().pipelines()[0].at, 9);
  EXPECT_EQ(state->members().membersOf("b1"), members);

  state->appLock().on = true;  // on, and no app key in memory
  // Taken after the earlier bindings, so an equal count afterwards proves that the lock is tested
  // before identity() is called.
  const int calls = fake->identityCalls;
  bind();
  EXPECT_EQ(fake->identityCalls, calls) << "a locked app does not even ask";
}

TEST_F(CloudIdentityTest, StartUpBindsAndTheSameIdentityIsFoundAgain) {
  fake->card = testCard(kSelf);
  // SetUp already made a book without a card; making it again now lets start-up find one, with no
  // call to bind().
  AppState& s = withBook();
  EXPECT_EQ(s.device.deviceId, kSelf);
  EXPECT_EQ(s.deviceCardText, testCard(kSelf).payload());
}

}  // namespace
}  // namespace voma::tests
