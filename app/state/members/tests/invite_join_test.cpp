// Two devices on the loopback sync server, each with a home of its own: the owner
// publishes a book, invites the other device with a group, and the other device
// finds the package, joins and sees exactly what the group allows.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "domain/common/clock.h"
#include "domain/common/json.h"
#include "domain/sync/sync_device.h"
#include "domain/sync/sync_secrets.h"
#include "domain/sync/testing/loopback_sync_server.h"
#include "state/app_state.h"
#include "state/tests/state_fixture.h"
#include "state/transfer/book_transfers.h"

namespace voma::tests {
namespace {

// One device: its own vault folder, preferences and secure store.
struct Home {
  Home() {
    paths.appSupportDir = std::filesystem::path(dir.path().toStdString()) / "support";
    paths.documentsDir = std::filesystem::path(dir.path().toStdString()) / "docs";
    AppStateEnv env;
    env.preferencesFile = dir.filePath("prefs.ini");
    env.vaultPaths = paths;
    env.secrets = secrets;
    runToEnd([&]() -> QCoro::Task<> { state = co_await AppState::load(env); }());
  }
  ~Home() {
    if (state) runToEnd(state->flushPendingWrites().settled());
  }

  DeviceCard card() {
    SyncSecrets sync(secrets, {});
    std::optional<DeviceCard> identity;
    runToEnd([&]() -> QCoro::Task<> { identity = co_await sync.identity(); }());
    return *identity;
  }

  Json syncState(const std::string& bookId) {
    SyncSecrets sync(secrets, {});
    Json stored;
    runToEnd([&]() -> QCoro::Task<> { stored = co_await sync.bookState(bookId); }());
    return stored;
  }

  void sync(const std::string& bookId) {
    runToEnd(state->syncBook(bookId));
    runToEnd(state->flushPendingWrites());
  }

  std::vector<std::string> notesIn(const std::string& bookId) const {
    std::vector<std::string> notes;
    for (const Tx& tx : state->transactions) {
      if (tx.bookId == bookId) notes.push_back(tx.note);
    }
    std::sort(notes.begin(), notes.end());
    return notes;
  }

  QTemporaryDir dir;
  BookStorePaths paths;
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
  std::unique_ptr<AppState> state;
};

template <class T>
T resultOf(QCoro::Task<T> task) {
  std::optional<T> result;
  runToEnd([&]() -> QCoro::Task<> { result.emplace(co_await std::move(task)); }());
  return std::move(*result);
}

// The fixture's own home stays unused: each device brings its own.
class InviteJoinTest : public StateFixture {
 protected:
  // The owner's book "Club" with a cash box and a bank account, one entry on
  // each, put on the server.
  void publishOwnersBook() {
    AppState& a = *owner.state;
    NewBookOptions options;
    options.name = "Club";
    options.baseCurrency = "CNY";
    AccountDraft cash;
    cash.name = "Cash";
    cash.currency = "CNY";
    AccountDraft bank = cash;
    bank.name = "Bank";
    options.accounts = {cash, bank};
    runToEnd(a.addBook(options));
    bookId = a.currentBookId;
    for (const Account& account : a.bookAccounts(bookId)) (account.name == "Cash" ? cashId : bankId) = account.id;
    ASSERT_FALSE(cashId.empty());
    ASSERT_FALSE(bankId.empty());
    TxExtras extras;
    extras.note = "cash before";
    ASSERT_EQ(a.addTx(cashId, 500, std::nullopt, Clock::now(), TxType::expense, extras), PostTxResult::posted);
    extras.note = "bank before";
    ASSERT_EQ(a.addTx(bankId, 700, std::nullopt, Clock::now(), TxType::expense, extras), PostTxResult::posted);
    runToEnd(a.flushPendingWrites());
    const PublishResult published =
        resultOf(a.transfers().publishLocalBook(bookId, {}, "create-token", server.address(), server.pin()));
    ASSERT_EQ(published.error, std::nullopt);
    bookId = published.bookId;
    owner.sync(bookId);
  }

  // A group of the owner's book that sees every entry of the cash box only.
  std::string cashGroup(bool records) {
    PermissionGroup shape;
    shape.accountIds = {cashId};
    shape.viewTxs = TxScope::all;
    shape.addExpense = records;
    const std::optional<PermissionGroup> added = owner.state->addPermGroup(shape, records ? "Staff" : "Auditors");
    EXPECT_TRUE(added);
    return added ? added->id : "";
  }

  // The owner invites the guest's device with the group; the guest joins.
  std::string inviteAndJoin(const std::string& groupId) {
    AppState& a = *owner.state;
    const DeviceCard card = guest.card();
    InviteRequest request;
    request.card = card;
    request.groupIds = {groupId};
    request.accountIds = a.accountsForGroups({groupId});
    const InviteOutcome outcome = resultOf(a.inviteDevice(request));
    EXPECT_EQ(outcome.error, std::nullopt);
    EXPECT_TRUE(a.addDeviceMember("Bee", card.payload(), DeviceKind::human, "", {groupId}));
    owner.sync(bookId);

    const std::vector<ClaimedBook> claims = resultOf(guest.state->pendingInvites(server.address(), server.pin()));
    EXPECT_EQ(claims.size(), 1u);
    if (claims.empty()) return outcome.ticket.value_or("");
    EXPECT_EQ(claims.front().bookId, bookId);
    EXPECT_TRUE(resultOf(guest.state->acceptInvite(claims.front())));
    runToEnd(guest.state->flushPendingWrites());
    return outcome.ticket.value_or("");
  }

  test::LoopbackSyncServer server;
  Home owner;
  Home guest;
  std::string bookId;
  std::string cashId;
  std::string bankId;
};

TEST_F(InviteJoinTest, AMemberWithAOneAccountGroupSeesThatAccountsEntriesOnly) {
  publishOwnersBook();
  inviteAndJoin(cashGroup(true));
  AppState& b = *guest.state;
  EXPECT_EQ(b.currentBookId, bookId);
  EXPECT_EQ(guest.notesIn(bookId), std::vector<std::string>{"cash before"});
  EXPECT_TRUE(b.canSeeAccount(cashId));
  EXPECT_FALSE(b.canSeeAccount(bankId));
  // What the guest could ever open: the keys it holds name no bucket of the bank account.
  const Json deks = guest.syncState(bookId).value("deks", Json::object());
  EXPECT_TRUE(deks.contains(cashId)) << deks.dump();
  EXPECT_FALSE(deks.contains(bankId)) << deks.dump();
  EXPECT_FALSE(guest.syncState(bookId).contains("awaitPull"));

  // A device no member holds the card of asks for the cash box's key: the owner's
  // rounds answer the guest's requests, never the stranger's.
  const SyncDevice stranger = mintSyncDevice();
  server.addKeyRequest(bookId, stranger.id, cashId, stranger.encPub, 1);
  const int pages = server.keyRequestPages(bookId);
  owner.sync(bookId);
  ASSERT_GT(server.keyRequestPages(bookId), pages);  // the owner did read the requests
  EXPECT_FALSE(server.wrappedKey(bookId, cashId, stranger.id));
}

TEST_F(InviteJoinTest, AWritersEntryReachesTheOwner) {
  publishOwnersBook();
  inviteAndJoin(cashGroup(true));
  AppState& b = *guest.state;
  TxExtras extras;
  extras.note = "from the guest";
  ASSERT_EQ(b.addTx(cashId, 1200, std::nullopt, Clock::now(), TxType::expense, extras), PostTxResult::posted);
  guest.sync(bookId);
  owner.sync(bookId);
  const std::vector<std::string> notes = owner.notesIn(bookId);
  EXPECT_NE(std::find(notes.begin(), notes.end(), "from the guest"), notes.end());
}

TEST_F(InviteJoinTest, AViewerCannotPost) {
  publishOwnersBook();
  inviteAndJoin(cashGroup(false));
  AppState& b = *guest.state;
  // The owner's member list, pulled with the book, names B a member; its group
  // grants no entry, so B may read but not post.
  EXPECT_NE(b.meOf(bookId).role, MemberRole::owner);
  EXPECT_EQ(guest.notesIn(bookId), std::vector<std::string>{"cash before"});
  EXPECT_EQ(b.addTx(cashId, 1200, std::nullopt, Clock::now(), TxType::expense, {}), PostTxResult::denied);
}

TEST_F(InviteJoinTest, NeitherTheAuthCodeNorTheTicketReachesTheLog) {
  static std::vector<std::string> lines;
  lines.clear();
  const QtMessageHandler before = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& text) { lines.push_back(text.toStdString()); });
  publishOwnersBook();
  const std::string ticket = inviteAndJoin(cashGroup(true));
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

}  // namespace
}  // namespace voma::tests
