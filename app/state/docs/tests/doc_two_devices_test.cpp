// A reimbursement travelling between two real devices on the loopback server: a
// member files it on B, the owner on A approves and pays it, and the settlement
// entry reaches both ledgers.
#include <gtest/gtest.h>

#include "state/docs/doc_desk.h"
#include "state/docs/doc_submission.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"
#include "state/sync/tests/account_key_protocols.h"
#include "state/sync/tests/two_devices.h"

namespace voma::tests {
namespace {

// Each test runs once per parameter, which GetParam() hands to TwoDevices, so the same route is
// walked under each account key protocol. The helpers throw on a refusal because they return
// values, and the ASSERT macros work only in functions that return void.
class DocTwoDevices : public ::testing::TestWithParam<int> {
 protected:
  DocTwoDevices() : two(GetParam()) {}

  // A's cloud book with reimbursements on; B joined as a member who may file them.
  std::string bookWithMemberB() {
    // The order matters: the group has to exist before the invitation, because B is invited with
    // the group's id.
    const std::string bookId = two.cloudBookOnA();
    AppState& a = two.a.state();
    BookFeatures features = a.featuresOf(bookId);
    features.reimburse = true;
    if (!resultOf(a.setup().setBookFeatures(bookId, features))) throw std::runtime_error("features refused");
    PermissionGroup shape;
    // Covers A's first account, which is also the one the test pays from later.
    shape.accountIds = {a.accountsOf(bookId).front().id};
    shape.viewTxs = TxScope::all;
    shape.addReimburse = true;
    const std::optional<PermissionGroup> staff = a.members().addPermGroup(shape, "Staff");
    if (!staff) throw std::runtime_error("no group");
    two.inviteB(bookId, {staff->id});
    return bookId;
  }

  // Puts the payee into the device's own list first, because the submission names it only by id.
  // The amount is 2650 cents, that is 26.50. The returned document is a copy as filed; later
  // states have to be read again through docIn.
  static BookDoc fileReimbursement(TestDevice& device, const std::string& bookId) {
    AppState& s = device.state();
    ReimbursePayee payee;
    payee.id = "p-bob";
    payee.name = "Bob";
    payee.account = "6222 0000";
    s.reimbursePayees = {payee};
    DocSubmission submission;
    submission.kind = BookDocKind::reimburse;
    submission.amountCents = 2650;
    submission.reason = "Client dinner";
    submission.happenedAt = Clock::now();
    submission.payeeId = payee.id;
    const std::optional<BookDoc> doc = s.docDesk().submitDoc(submission);
    if (!doc) throw std::runtime_error("the reimbursement was refused");
    device.flush();
    return *doc;
  }

  TwoDevices two;
};

// Sync rounds alternate with the work. B's round comes before A's so that the document is there
// for A to fetch, and after the payment A's round comes before B's so that B learns of the result
// in one round.
TEST_P(DocTwoDevices, AReimbursementFiledOnBIsApprovedAndPaidOnAAndSettlesInBothLedgers) {
  const std::string bookId = bookWithMemberB();
  const BookDoc filed = fileReimbursement(two.b, bookId);
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  EXPECT_TRUE(two.server.wrappedKey(bookId, filed.id, two.a.syncIdentity().id))
      << "B sealed the document's key to the owner's device, whose card B holds";
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  AppState& a = two.a.state();
  const std::optional<BookDoc> arrived = a.docDesk().docIn(filed.id, bookId);
  ASSERT_TRUE(arrived) << "B's document reached A";
  EXPECT_EQ(arrived->amountCents, 2650);

  ASSERT_TRUE(a.docDesk().approveDoc(filed.id, {}, ""));
  const std::string cashId = a.accountsOf(bookId).front().id;
  ASSERT_TRUE(a.docDesk().cashierDoc(filed.id, {}, "", DocPayment{cashId, std::nullopt, std::nullopt}));
  // Read again, because filed is a copy from before the approval and cannot show the new status or
  // the entry's id.
  const BookDoc paid = *a.docDesk().docIn(filed.id, bookId);
  ASSERT_EQ(paid.status, BookDocStatus::done);
  ASSERT_TRUE(paid.txId);
  two.a.flush();
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);

  AppState& b = two.b.state();
  EXPECT_EQ(b.docDesk().docIn(filed.id, bookId)->status, BookDocStatus::done) << "B sees its document closed";
  const std::optional<Tx> onA = a.ledger().txById(*paid.txId);
  // Both ledgers are asked for the id that the paid document carries, so a match means the same
  // entry and not merely a similar one.
  const std::optional<Tx> onB = b.ledger().txById(*paid.txId);
  ASSERT_TRUE(onA);
  ASSERT_TRUE(onB) << "the settlement entry reached B's ledger";
  EXPECT_EQ(onB->amountCents, 2650);
  EXPECT_EQ(onB->accountId, cashId);
}

INSTANTIATE_TEST_SUITE_P(AccountKeys, DocTwoDevices, bothAccountKeyProtocols(), accountKeyProtocolName);

}  // namespace
}  // namespace voma::tests
