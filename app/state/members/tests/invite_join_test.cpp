// Two devices on the loopback sync server, each with a home of its own: the owner
// publishes a book, invites the other device with a group, and the other device
// finds the package, joins and sees exactly what the group allows.
#include <gtest/gtest.h>

#include "domain/common/clock.h"
#include "domain/sync/sync_device.h"
#include "state/sync/tests/account_key_protocols.h"
#include "state/sync/tests/two_devices.h"
#include "state/transfer/book_transfers.h"
#include "state/members/book_members.h"
#include "state/catalog/book_catalog.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_join.h"

namespace voma::tests {
namespace {

std::vector<std::string> notesIn(TestDevice& device, const std::string& bookId) {
  std::vector<std::string> notes;
  for (const Tx& tx : device.state().transactions) {
    if (tx.bookId == bookId) notes.push_back(tx.note);
  }
  std::sort(notes.begin(), notes.end());
  return notes;
}

// A is the owner, B the guest it invites.
class InviteJoinTest : public ::testing::TestWithParam<int> {
 protected:
  InviteJoinTest() : two(GetParam()) {}

  // The owner's book "Club" with a cash box and a bank account, one entry on
  // each, put on the server.
  void publishOwnersBook() {
    AppState& a = two.a.state();
    NewBookOptions options;
    options.name = "Club";
    options.baseCurrency = "CNY";
    AccountDraft cash;
    cash.name = "Cash";
    cash.currency = "CNY";
    AccountDraft bank = cash;
    bank.name = "Bank";
    options.accounts = {cash, bank};
    runToEnd(a.catalog().addBook(options));
    bookId = a.currentBookId;
    for (const Account& account : a.bookAccounts(bookId)) (account.name == "Cash" ? cashId : bankId) = account.id;
    ASSERT_FALSE(cashId.empty());
    ASSERT_FALSE(bankId.empty());
    TxExtras extras;
    extras.note = "cash before";
    ASSERT_EQ(a.ledger().addTx(cashId, 500, std::nullopt, Clock::now(), TxType::expense, extras), PostTxResult::posted);
    extras.note = "bank before";
    ASSERT_EQ(a.ledger().addTx(bankId, 700, std::nullopt, Clock::now(), TxType::expense, extras), PostTxResult::posted);
    two.a.flush();
    const PublishResult published =
        resultOf(a.transfers().publishLocalBook(bookId, {}, "create-token", two.server.address(), two.server.pin()));
    ASSERT_EQ(published.error, std::nullopt);
    bookId = published.bookId;
    ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  }

  // A group of the owner's book that sees every entry of the cash box only.
  std::string cashGroup(bool records) {
    PermissionGroup shape;
    shape.accountIds = {cashId};
    shape.viewTxs = TxScope::all;
    shape.addExpense = records;
    const std::optional<PermissionGroup> added = two.a.state().members().addPermGroup(shape, records ? "Staff" : "Auditors");
    EXPECT_TRUE(added);
    return added ? added->id : "";
  }

  TwoDevices two;
  std::string bookId;
  std::string cashId;
  std::string bankId;
};

TEST_P(InviteJoinTest, AMemberWithAOneAccountGroupSeesThatAccountsEntriesOnly) {
  publishOwnersBook();
  two.inviteB(bookId, {cashGroup(true)});
  AppState& b = two.b.state();
  EXPECT_EQ(b.currentBookId, bookId);
  EXPECT_EQ(notesIn(two.b, bookId), std::vector<std::string>{"cash before"});
  EXPECT_TRUE(b.members().canSeeAccount(cashId));
  EXPECT_FALSE(b.members().canSeeAccount(bankId));
  // What the guest could ever open: the keys it holds name no bucket of the bank account.
  const Json deks = two.b.syncState(bookId).value("deks", Json::object());
  EXPECT_TRUE(deks.contains(cashId)) << deks.dump();
  EXPECT_FALSE(deks.contains(bankId)) << deks.dump();
  EXPECT_FALSE(two.b.syncState(bookId).contains("awaitPull"));

  // A device no member holds the card of asks for the cash box's key: the owner's
  // rounds answer the guest's requests, never the stranger's.
  const SyncDevice stranger = mintSyncDevice();
  two.server.addKeyRequest(bookId, stranger.id, cashId, stranger.encPub, 1);
  const int pages = two.server.keyRequestPages(bookId);
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  ASSERT_GT(two.server.keyRequestPages(bookId), pages);  // the owner did read the requests
  EXPECT_FALSE(two.server.wrappedKey(bookId, cashId, stranger.id));
}

TEST_P(InviteJoinTest, AnInvitationUsedToJoinIsNotOfferedAgain) {
  publishOwnersBook();
  two.inviteB(bookId, {cashGroup(true)});
  ASSERT_FALSE(two.server.invites(bookId).empty());
  const std::vector<ClaimedBook> offered = resultOf(two.b.state().bookJoin().pendingInvites(two.server.address(), two.server.pin()));
  EXPECT_TRUE(std::none_of(offered.begin(), offered.end(), [&](const ClaimedBook& c) { return c.bookId == bookId; }));
}

TEST_P(InviteJoinTest, AWritersEntryReachesTheOwner) {
  publishOwnersBook();
  two.inviteB(bookId, {cashGroup(true)});
  AppState& b = two.b.state();
  TxExtras extras;
  extras.note = "from the guest";
  ASSERT_EQ(b.ledger().addTx(cashId, 1200, std::nullopt, Clock::now(), TxType::expense, extras), PostTxResult::posted);
  two.b.flush();
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  const std::vector<std::string> notes = notesIn(two.a, bookId);
  EXPECT_NE(std::find(notes.begin(), notes.end(), "from the guest"), notes.end());
}

TEST_P(InviteJoinTest, AViewerCannotPost) {
  publishOwnersBook();
  two.inviteB(bookId, {cashGroup(false)});
  AppState& b = two.b.state();
  // The owner's member list, pulled with the book, names B a member; its group
  // grants no entry, so B may read but not post.
  EXPECT_NE(b.members().meOf(bookId).role, MemberRole::owner);
  EXPECT_EQ(notesIn(two.b, bookId), std::vector<std::string>{"cash before"});
  EXPECT_EQ(b.ledger().addTx(cashId, 1200, std::nullopt, Clock::now(), TxType::expense, {}), PostTxResult::denied);
}

TEST_P(InviteJoinTest, NeitherTheAuthCodeNorTheTicketReachesTheLog) {
  static std::vector<std::string> lines;
  lines.clear();
  const QtMessageHandler before = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& text) { lines.push_back(text.toStdString()); });
  publishOwnersBook();
  const std::string ticket = two.inviteB(bookId, {cashGroup(true)});
  qInstallMessageHandler(before);
  ASSERT_FALSE(ticket.empty());
  // The ticket's lines: marker, server, book, auth code, pin, checksum.
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = ticket.find('\n', start)) != std::string::npos; start = end + 1) {
    parts.push_back(ticket.substr(start, end - start));
  }
  parts.push_back(ticket.substr(start));
  ASSERT_GE(parts.size(), 4u);
  const std::string authCode = parts[3];
  ASSERT_EQ(authCode.size(), 12u);
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find(authCode), std::string::npos) << line;
    EXPECT_EQ(line.find(ticket), std::string::npos) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(AccountKeys, InviteJoinTest, bothAccountKeyProtocols(), accountKeyProtocolName);

}  // namespace
}  // namespace voma::tests
