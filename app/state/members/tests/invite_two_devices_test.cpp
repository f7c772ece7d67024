// The two-device harness bringing B in through a real invitation: what B may do
// afterwards follows the group A chose.
#include <gtest/gtest.h>

#include "state/sync/tests/account_key_protocols.h"
#include "state/sync/tests/two_devices.h"
#include "state/members/book_members.h"
#include "state/ledger/book_ledger.h"

namespace voma::tests {
namespace {

// Follows one entry from B to A: A creates a cloud book and a group, B joins through inviteB and
// posts to the ledger, and the entry travels over the server in B's round and then A's. The test
// runs once for each account key protocol.
class InviteTwoDevices : public ::testing::TestWithParam<int> {};

TEST_P(InviteTwoDevices, BInvitedWithARecordingGroupPostsAndAReceivesIt) {
  TwoDevices two(GetParam());
  const std::string bookId = two.cloudBookOnA();
  AppState& a = two.a.state();
  const std::string cashId = a.accountsOf(bookId).front().id;
  PermissionGroup shape;
  // The group covers just this account, so B must post to the same one.
  shape.accountIds = {cashId};
  shape.viewTxs = TxScope::all;
  shape.addExpense = true;
  const std::optional<PermissionGroup> staff = a.members().addPermGroup(shape, "Staff");
  ASSERT_TRUE(staff);
  two.inviteB(bookId, {staff->id});

  AppState& b = two.b.state();
  EXPECT_EQ(b.currentBookId, bookId);
  EXPECT_EQ(b.members().meOf(bookId).role, MemberRole::member);
  TxExtras extras;
  extras.note = "from B";
  ASSERT_EQ(b.ledger().addTx(cashId, 900, std::nullopt, Clock::now(), TxType::expense, extras), PostTxResult::posted);
  // Flushed before B's round, so the new entry is written and ready to be sent.
  two.b.flush();
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  // A's round must come after B's, because A can only pull what B has already delivered.
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  const bool arrived = std::any_of(a.transactions.begin(), a.transactions.end(),
                                   [&](const Tx& tx) { return tx.bookId == bookId && tx.note == "from B"; });
  EXPECT_TRUE(arrived);
}

INSTANTIATE_TEST_SUITE_P(AccountKeys, InviteTwoDevices, bothAccountKeyProtocols(), accountKeyProtocolName);

}  // namespace
}  // namespace voma::tests
