// Inviting a new member on the loopback server: nothing reaches the server when
// the member could not be added, a member refused after the enrolment is taken
// off the server again, and the card's kind decides the member's kind and icon.
#include <gtest/gtest.h>

#include "state/members/book_members.h"
#include "state/members/member_invites.h"
#include "state/sync/tests/two_devices.h"

namespace voma::tests {
namespace {

class NewMemberInviteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bookId = two.cloudBookOnA();
    PermissionGroup shape;
    shape.accountIds = {a().accountsOf(bookId).front().id};
    shape.viewTxs = TxScope::all;
    groupId = a().members().addPermGroup(shape, "Staff")->id;
  }
  AppState& a() { return two.a.state(); }
  NewMemberInvite inviteOfB(const std::string& alias) {
    return NewMemberInvite{two.b.syncIdentity().card(), alias, " note ", {groupId}};
  }
  // Another member, holding another device, already called by the alias.
  void addMemberCalled(const std::string& alias) {
    std::vector<Person> people = a().members().membersOf(bookId);
    Person other;
    other.id = "p-other";
    other.role = MemberRole::member;
    other.alias = alias;
    people.push_back(other);
    a().members().setMembers(bookId, people);
  }

  TwoDevices two;
  std::string bookId;
  std::string groupId;
};

TEST_F(NewMemberInviteTest, AnAcceptedInviteEnrolsTheDeviceAndAddsTheMember) {
  const auto outcome = resultOf(a().memberInvites().inviteMember(inviteOfB(" Bob ")));
  ASSERT_TRUE(std::holds_alternative<Person>(outcome));
  const Person& bob = std::get<Person>(outcome);
  EXPECT_EQ(bob.alias, "Bob");
  EXPECT_EQ(bob.note, "note");
  EXPECT_EQ(bob.icon, "user");
  EXPECT_EQ(bob.permGroupIds, std::vector<std::string>{groupId});
  EXPECT_FALSE(two.server.invites(bookId).empty());
  EXPECT_TRUE(two.server.hasDevice(bookId, bob.id));
}

TEST_F(NewMemberInviteTest, APluginCardBecomesAPluginMember) {
  NewMemberInvite request = inviteOfB("Bot");
  request.card.kind = "plugin";
  const auto outcome = resultOf(a().memberInvites().inviteMember(request));
  ASSERT_TRUE(std::holds_alternative<Person>(outcome));
  EXPECT_EQ(std::get<Person>(outcome).kind, DeviceKind::plugin);
  EXPECT_EQ(std::get<Person>(outcome).icon, "robot");
}

TEST_F(NewMemberInviteTest, AMemberThatCouldNotBeAddedSendsNothing) {
  addMemberCalled("Bob");
  const auto taken = resultOf(a().memberInvites().inviteMember(inviteOfB("Bob")));
  EXPECT_EQ(std::get<std::string>(taken), "alias");
  NewMemberInvite own = inviteOfB("Me again");
  own.card = two.a.syncIdentity().card();
  EXPECT_EQ(std::get<std::string>(resultOf(a().memberInvites().inviteMember(own))), "invalid");
  EXPECT_TRUE(two.server.invites(bookId).empty());
  EXPECT_TRUE(two.server.registrationsOf(bookId, two.b.syncIdentity().id).empty());
}

TEST_F(NewMemberInviteTest, AMemberRefusedAfterTheEnrolmentIsTakenOffTheServer) {
  const std::string deviceB = two.b.syncIdentity().id;
  // The task runs up to its first wait on the server; meanwhile the alias is taken.
  QCoro::Task<std::variant<Person, std::string>> running = a().memberInvites().inviteMember(inviteOfB("Bob"));
  addMemberCalled("Bob");
  const auto outcome = resultOf(std::move(running));
  ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
  EXPECT_EQ(std::get<std::string>(outcome), "not_added");
  EXPECT_FALSE(two.server.invites(bookId).empty()) << "the device was enrolled before the refusal";
  EXPECT_FALSE(two.server.hasDevice(bookId, deviceB));
  const std::vector<Person> people = a().members().membersOf(bookId);
  EXPECT_TRUE(std::none_of(people.begin(), people.end(), [&](const Person& p) { return p.id == deviceB; }));
}

}  // namespace
}  // namespace voma::tests
