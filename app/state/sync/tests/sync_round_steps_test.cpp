// The steps of a round between two real states: seeding a book that becomes a
// cloud book, a joined book's first pull, a round with nothing to send, a pull
// that fails, and a run of rounds through a server that drops connections.
#include <gtest/gtest.h>

#include <QObject>
#include <random>

#include "state/sync/tests/account_key_protocols.h"
#include "state/sync/tests/two_devices.h"

namespace voma::tests {
namespace {

// Counts the cover fetches a round asks for.
class CountingFiles : public NoRoundFiles {
 public:
  explicit CountingFiles(int& fetches) : fetches_(fetches) {}
  QCoro::Task<bool> fetchWantedCover(std::string) override {
    ++fetches_;
    co_return true;
  }

 private:
  int& fetches_;
};

class SyncRoundStepsTest : public ::testing::TestWithParam<int> {
 protected:
  SyncRoundStepsTest() : two(GetParam()) {}

  void TearDown() override { Clock::pin(std::nullopt); }

  static void post(TestDevice& device, const std::string& bookId, std::int64_t cents, const std::string& note) {
    AppState& s = device.state();
    TxExtras extras;
    extras.note = note;
    ASSERT_EQ(s.addTx(s.accountsOf(bookId).front().id, cents, std::nullopt, Clock::now(), TxType::expense, extras),
              PostTxResult::posted);
    device.flush();
  }

  static std::vector<std::string> notes(TestDevice& device, const std::string& bookId) {
    std::vector<std::string> found;
    for (const Tx& tx : device.state().transactions) {
      if (tx.bookId == bookId) found.push_back(tx.note);
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  // Operations the server took from anyone.
  int postedOps(const std::string& bookId) const {
    int count = 0;
    for (const int batch : two.server.opsBatches(bookId)) count += batch;
    return count;
  }

  TwoDevices two;
};

TEST_P(SyncRoundStepsTest, ALocalBookTurnedCloudIsQueuedWholeAndReachesTheOtherDevice) {
  AppState& a = two.a.state();
  NewBookOptions options;
  options.name = "Club";
  options.baseCurrency = "CNY";
  AccountDraft cash;
  cash.name = "Cash";
  cash.currency = "CNY";
  options.accounts = {cash};
  runToEnd(a.addBook(options));
  const std::string bookId = a.currentBookId;
  post(two.a, bookId, 100, "first");
  post(two.a, bookId, 200, "second");
  EXPECT_TRUE(two.a.queue(bookId).empty()) << "a local book queues nothing";

  BookUpdate update;
  update.mode = BookMode::private_;
  update.serverUrl = two.server.address();
  update.tlsPin = two.server.pin();
  update.serverKey = "create-token";
  a.updateBook(bookId, update);
  const std::vector<std::string> queue = two.a.queue(bookId);
  for (const std::string& key : {std::string("header"), std::string("catalog"), std::string("acl")}) {
    EXPECT_NE(std::find(queue.begin(), queue.end(), key), queue.end()) << key;
  }
  EXPECT_EQ(std::count_if(queue.begin(), queue.end(), [](const std::string& key) { return key.starts_with("tx:"); }), 2);

  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  two.joinBOwnerDevice(bookId);
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  EXPECT_EQ(notes(two.b, bookId), (std::vector<std::string>{"first", "second"}));
}

TEST_P(SyncRoundStepsTest, AJoinedBooksFirstPullDropsItsQueueProtectsNothingAndNeverPushes) {
  const std::string bookId = two.cloudBookOnA();
  post(two.a, bookId, 100, "from A");
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  two.joinBOwnerDevice(bookId);
  two.b.coordination().enqueueKeys(bookId, {"tx:never-pushed"});
  ASSERT_FALSE(two.b.queue(bookId).empty());

  bool armed = false;
  QObject::connect(&two.b.state(), &AppState::changed, [&] { armed = armed || two.b.state().openingJoinPull(); });
  const int before = postedOps(bookId);
  const SyncReport report = two.b.round(bookId);
  EXPECT_EQ(report.status, std::nullopt);
  EXPECT_EQ(report.pushedCount, 0);
  EXPECT_EQ(postedOps(bookId), before) << "a join pull posts nothing";
  EXPECT_TRUE(two.b.queue(bookId).empty()) << "what was queued before the first pull is dropped";
  EXPECT_TRUE(armed) << "the opening shows the join pull";
  EXPECT_FALSE(two.b.state().openingJoinPull()) << "and lets go of it afterwards";
  EXPECT_EQ(notes(two.b, bookId), std::vector<std::string>{"from A"});
  EXPECT_FALSE(two.b.syncState(bookId).value("awaitPull", false)) << "the next round is an ordinary one";
}

TEST_P(SyncRoundStepsTest, ATickRoundWithNothingQueuedOnlyLooksForTheCover) {
  const std::string bookId = two.sharedBook();
  int fetches = 0;
  TwoDevicesAccess::syncHost(two.b.state()).setFileSteps(std::make_unique<CountingFiles>(fetches));
  ASSERT_TRUE(two.b.queue(bookId).empty());
  const int before = postedOps(bookId);
  const SyncReport report = two.b.round(bookId, false, true);
  EXPECT_EQ(report.status, std::nullopt);
  EXPECT_EQ(postedOps(bookId), before);
  EXPECT_GE(fetches, 1);
  EXPECT_FALSE(two.b.coordination().syncFailOf(bookId));
}

TEST_P(SyncRoundStepsTest, ACleanRoundWithNothingLeftToSendEndsPuttingTheBookOnItsServer) {
  const std::string bookId = two.cloudBookOnA();
  AppState& a = two.a.state();
  // As a publish cut short leaves a book the server already holds whole.
  for (Book& book : a.books) {
    if (book.id == bookId) book.cloudInitializing = true;
  }
  post(two.a, bookId, 100, "waits on A");
  two.server.setFault(test::SyncFault::plainTextError);
  EXPECT_TRUE(two.a.round(bookId).status);
  two.server.setFault(test::SyncFault::none);
  EXPECT_TRUE(a.bookById(bookId)->cloudInitializing) << "a failed round with keys left keeps the mark";

  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  ASSERT_TRUE(two.a.queue(bookId).empty());
  EXPECT_FALSE(a.bookById(bookId)->cloudInitializing);
  PermissionGroup shape;
  shape.allAccounts = true;
  shape.viewTxs = TxScope::all;
  const std::optional<PermissionGroup> viewers = a.addPermGroup(shape, "Viewers");
  ASSERT_TRUE(viewers);
  two.inviteB(bookId, {viewers->id});  // refused with "need_sync" while the mark stays
  EXPECT_EQ(notes(two.b, bookId), std::vector<std::string>{"waits on A"});
}

TEST_P(SyncRoundStepsTest, AFailedPullPushesNothingAndIsRecordedWithThePendingKeys) {
  const std::string bookId = two.sharedBook();
  post(two.b, bookId, 300, "waits on B");
  const int before = postedOps(bookId);
  two.server.setFault(test::SyncFault::plainTextError);
  const SyncReport report = two.b.round(bookId);
  two.server.setFault(test::SyncFault::none);
  EXPECT_TRUE(report.status);
  EXPECT_EQ(postedOps(bookId), before);
  const std::optional<SyncFailNotice> fail = two.b.coordination().syncFailOf(bookId);
  ASSERT_TRUE(fail);
  EXPECT_EQ(fail->keys, two.b.coordination().pendingSyncKeys(bookId));
  EXPECT_FALSE(fail->keys.empty());

  EXPECT_EQ(two.b.round(bookId).status, std::nullopt) << "the next round sends it";
  EXPECT_FALSE(two.b.coordination().syncFailOf(bookId));
}

// A pull that fails while nothing waits on the device leaves no notice behind:
// there is nothing to retry, and a failure with no keys names nothing.
TEST_P(SyncRoundStepsTest, AFailedPullWithNothingPendingSettlesTheFailureState) {
  const std::string bookId = two.sharedBook();
  ASSERT_TRUE(two.b.coordination().pendingSyncKeys(bookId).empty());
  two.server.setFault(test::SyncFault::plainTextError);
  const SyncReport report = two.b.round(bookId, false, true);
  two.server.setFault(test::SyncFault::none);
  EXPECT_TRUE(report.status);
  EXPECT_FALSE(two.b.coordination().syncFailOf(bookId));
}

// A device still waiting for a document's key (its bucket held back in the pull)
// sends everything else; the round says "partial" but records no failure.
TEST_P(SyncRoundStepsTest, APushWhileADocumentBucketIsHeldBackSendsAllAndRecordsNoFailure) {
  const std::string bookId = two.sharedBook();
  // B holds a key for the document's bucket that does not open what is there yet.
  two.server.grant(bookId, "doc-waiting", two.b.syncIdentity().id, "read");
  SyncSecrets sync(two.b.secrets(), {});
  Json state = resultOf(sync.bookState(bookId));
  state["deks"]["doc-waiting"] = bytesToBase64(Bytes(32, 5));
  runToEnd(sync.saveBook(bookId, state));
  two.server.putOp(bookId, "doc-waiting", bytesToBase64(Bytes(60, 7)));
  post(two.b, bookId, 700, "sent past the gap");
  const SyncReport report = two.b.round(bookId);
  EXPECT_EQ(report.status, "partial");
  EXPECT_NE(std::find(report.heldBuckets.begin(), report.heldBuckets.end(), "doc-waiting"), report.heldBuckets.end());
  EXPECT_TRUE(two.b.coordination().pendingSyncKeys(bookId).empty());
  EXPECT_FALSE(two.b.coordination().syncFailOf(bookId));
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  const std::vector<std::string> onA = notes(two.a, bookId);
  EXPECT_NE(std::find(onA.begin(), onA.end(), "sent past the gap"), onA.end());
}

// Random edits on both devices through a server that drops a tenth of the
// requests, before or after handling them; afterwards both devices and the
// server hold the same entries and none that was posted is lost.
// VOMA_LONG_FAULT_RUN=1 runs the full 200 rounds.
TEST_P(SyncRoundStepsTest, RoundsThroughDroppedConnectionsLoseNothing) {
  const int rounds = std::getenv("VOMA_LONG_FAULT_RUN") ? 200 : 40;
  const std::string bookId = two.sharedBook();
  std::mt19937 dice(33);
  two.server.dropAtRandom(33, 10);
  std::set<std::string> posted;
  std::set<std::string> deleted;
  for (int round = 0; round < rounds; ++round) {
    TestDevice& device = dice() % 2 ? two.a : two.b;
    AppState& s = device.state();
    const int action = static_cast<int>(dice() % 4);
    std::vector<const Tx*> mine;
    for (const Tx& tx : s.transactions) {
      if (tx.bookId == bookId) mine.push_back(&tx);
    }
    if (action < 2 || mine.empty()) {
      const std::string note = device.label() + " " + std::to_string(round);
      post(device, bookId, 100 + round, note);
      posted.insert(note);
    } else if (action == 2) {
      const Tx& tx = *mine[dice() % mine.size()];
      TxEdit edit;
      edit.id = tx.id;
      edit.accountId = tx.accountId;
      edit.amountCents = tx.amountCents + 1;
      edit.happenedAt = tx.happenedAt;
      edit.note = tx.note;
      edit.categoryId = tx.categoryId;
      s.updateTx(edit);
      device.flush();
    } else {
      const Tx& tx = *mine[dice() % mine.size()];
      deleted.insert(tx.note);
      s.deleteTx(tx.id);
      device.flush();
    }
    device.round(bookId);
  }
  two.server.dropAtRandom(33, 0);
  EXPECT_GT(two.server.droppedAtRandom(), 0);
  for (int settle = 0; settle < 3; ++settle) {
    two.a.round(bookId);
    two.b.round(bookId);
  }
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  EXPECT_TRUE(two.a.queue(bookId).empty());
  EXPECT_TRUE(two.b.queue(bookId).empty());
  const BookDigest onA = bookDigest(two.a.state(), bookId);
  EXPECT_EQ(onA, bookDigest(two.b.state(), bookId));
  EXPECT_EQ(serverTxs(two.server, two.a, bookId), onA.txs);
  std::set<std::string> kept;
  for (const std::string& note : notes(two.a, bookId)) kept.insert(note);
  for (const std::string& note : posted) {
    EXPECT_EQ(kept.contains(note), !deleted.contains(note)) << note;
  }
}

INSTANTIATE_TEST_SUITE_P(AccountKeys, SyncRoundStepsTest, bothAccountKeyProtocols(), accountKeyProtocolName);

}  // namespace
}  // namespace voma::tests
