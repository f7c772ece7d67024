// A profile name reaches the member records the other devices read: a name the
// program picked at random gives way to the one the person chose, before or after
// the book is shared.
#include <gtest/gtest.h>

#include "state/members/book_members.h"
#include "state/profile/app_profile.h"
#include "state/sync/tests/account_key_protocols.h"
#include "state/sync/tests/two_devices.h"

namespace voma::tests {
namespace {

class ProfileNameTwoDevices : public ::testing::TestWithParam<int> {
 protected:
  // The member that owns the book, as `device` holds it.
  static Person ownerAsSeenBy(AppState& device, const std::string& bookId) {
    for (const Person& each : device.members().membersOf(bookId)) {
      if (each.role == MemberRole::owner) return each;
    }
    ADD_FAILURE() << "no owner in the book";
    return {};
  }

  // B joins as a member of a group that sees the book's entries.
  std::string shareWithB(TwoDevices& two, const std::string& bookId) {
    AppState& a = two.a.state();
    PermissionGroup shape;
    shape.accountIds = {a.accountsOf(bookId).front().id};
    shape.viewTxs = TxScope::all;
    shape.addExpense = true;
    const std::optional<PermissionGroup> staff = a.members().addPermGroup(shape, "Staff");
    if (!staff) throw std::runtime_error("no group");
    return two.inviteB(bookId, {staff->id});
  }
};

TEST_P(ProfileNameTwoDevices, ARenameAfterSharingReachesTheOtherDevice) {
  TwoDevices two(GetParam());
  AppState& a = two.a.state();
  const std::string picked = a.profile().name();
  ASSERT_FALSE(picked.empty()) << "a device without a name is given one";
  const std::string bookId = two.cloudBookOnA();
  shareWithB(two, bookId);
  AppState& b = two.b.state();
  EXPECT_EQ(ownerAsSeenBy(b, bookId).name, picked);

  runToEnd(a.profile().update("Alice"));
  two.a.flush();
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  EXPECT_EQ(ownerAsSeenBy(a, bookId).name, "Alice");
  const Person seen = ownerAsSeenBy(b, bookId);
  EXPECT_EQ(seen.name, "Alice");
  EXPECT_EQ(seen.alias.value_or(""), "Alice");
}

TEST_P(ProfileNameTwoDevices, ARenameBeforeSharingIsWhatTheOtherDeviceFirstSees) {
  TwoDevices two(GetParam());
  AppState& a = two.a.state();
  const std::string bookId = two.cloudBookOnA();
  runToEnd(a.profile().update("Alice"));
  two.a.flush();
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  shareWithB(two, bookId);
  EXPECT_EQ(ownerAsSeenBy(two.b.state(), bookId).name, "Alice");
}

// A member's own name lives on its device: the owner's access lists, sent again
// after the owner's rename, do not take it back, and the name the owner gave the
// member in the book stays the owner's.
TEST_P(ProfileNameTwoDevices, AMembersRenameStaysOnItsDeviceAndTheOwnersNameForItStays) {
  TwoDevices two(GetParam());
  const std::string bookId = two.cloudBookOnA();
  shareWithB(two, bookId);
  AppState& a = two.a.state();
  AppState& b = two.b.state();
  const std::string memberId = b.members().meOf(bookId).id;

  runToEnd(b.profile().update("Bob"));
  two.b.flush();
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  runToEnd(a.profile().update("Alice"));
  two.a.flush();
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);

  EXPECT_EQ(ownerAsSeenBy(b, bookId).name, "Alice");
  EXPECT_EQ(b.members().meOf(bookId).name, "Bob");
  const std::optional<Person> onA = [&]() -> std::optional<Person> {
    for (const Person& each : a.members().membersOf(bookId)) {
      if (each.id == memberId) return each;
    }
    return std::nullopt;
  }();
  ASSERT_TRUE(onA);
  EXPECT_EQ(onA->alias.value_or(""), "B");
}

INSTANTIATE_TEST_SUITE_P(AccountKeys, ProfileNameTwoDevices, bothAccountKeyProtocols(), accountKeyProtocolName);

}  // namespace
}  // namespace voma::tests
