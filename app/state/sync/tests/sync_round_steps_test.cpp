// The steps of a round between two real states: seeding a book that becomes a
// cloud book, a joined book's first pull, a round with nothing to send, a pull
// that fails, and a run of rounds through a server that drops connections.
#include <gtest/gtest.h>

#include <QObject>
#include <random>

#include "state/sync/tests/account_key_protocols.h"
#include "state/sync/tests/two_devices.h"
#include "state/members/book_members.h"
#include "state/catalog/book_catalog.h"
#include "state/ledger/book_ledger.h"
#include "state/catalog/book_opening.h"
#include "state/devices/owner_device_desk.h"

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

// Writes down the file steps a round takes; the cover fetch fails while asked to.
class FileStepLog : public NoRoundFiles {
 public:
  explicit FileStepLog(std::vector<std::string>& log) : log_(log) {}
  bool coverFails = false;

  QCoro::Task<bool> fetchWantedCover(std::string) override {
    log_.push_back("fetch cover");
    co_return !coverFails;
  }
  QCoro::Task<bool> publishCover(std::string) override {
    log_.push_back("publish cover");
    co_return false;
  }
  QCoro::Task<std::optional<std::string>> uploadPending(std::string, std::shared_ptr<const std::vector<std::string>>,
                                                        std::set<std::string>) override {
    log_.push_back("upload files");
    co_return std::nullopt;
  }

 private:
  std::vector<std::string>& log_;
};

class SyncRoundStepsTest : public ::testing::TestWithParam<int> {
 protected:
  SyncRoundStepsTest() : two(GetParam()) {}

  void TearDown() override { Clock::pin(std::nullopt); }

  static void post(TestDevice& device, const std::string& bookId, std::int64_t cents, const std::string& note) {
    AppState& s = device.state();
    TxExtras extras;
    extras.note = note;
    ASSERT_EQ(s.ledger().addTx(s.accountsOf(bookId).front().id, cents, std::nullopt, Clock::now(), TxType::expense, extras),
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

  // A group that sees and may change every entry of the book; a managing one also
  // manages the book.
  std::string addGroup(const std::string& name, bool manages) {
    PermissionGroup shape;
    shape.allAccounts = true;
    shape.viewTxs = TxScope::all;
    shape.addExpense = true;
    shape.editTxs = TxScope::all;
    shape.deleteTxs = TxScope::all;
    shape.manageLedger = manages;
    const std::optional<PermissionGroup> added = two.a.state().members().addPermGroup(shape, name);
    EXPECT_TRUE(added);
    return added ? added->id : "";
  }

  // The device sends what it holds, then A takes it off the book; the server
  // keeps its answers meanwhile.
  void takeOff(TestDevice& device, const std::string& bookId) {
    two.server.dropAtRandom(34, 0);
    for (int tries = 0; tries < 3; ++tries) {
      if (device.round(bookId).status == std::nullopt && device.queue(bookId).empty()) break;
    }
    ASSERT_TRUE(device.queue(bookId).empty()) << device.label() << " still holds unsent work";
    const std::string deviceId = device.syncIdentity().id;
    std::string memberId;
    for (const Person& person : two.a.state().members().membersOf(bookId)) {
      for (const MemberDevice& bound : person.boundDevices()) {
        if (bound.id == deviceId) memberId = person.id;
      }
    }
    ASSERT_EQ(resultOf(two.a.state().ownerDeviceDesk().removeMemberDevice(deviceId, memberId)), std::nullopt);
    two.a.settle(bookId);
    two.server.dropAtRandom(35, 10);
  }

  TwoDevices two;
};

TEST_P(SyncRoundStepsTest, ALocalBookTurnedCloudIsQueuedWholeAndReachesTheOtherDevice) {
  const std::string bookId = localBookWithEntries(two.a, "Club", 0);
  post(two.a, bookId, 100, "first");
  post(two.a, bookId, 200, "second");
  EXPECT_TRUE(two.a.queue(bookId).empty()) << "a local book queues nothing";

  two.turnCloudOnA(bookId);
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

// A large book's switch queues one slice of its keys at once; the round the
// switch starts queues the rest a slice at a time. Every entry reaches the other
// device, none is sent twice, and until the round has queued them all the book
// is not marked seeded, so that a restart in between seeds it again.
TEST_P(SyncRoundStepsTest, ALargeLocalBookTurnedCloudIsQueuedInSlicesByItsRound) {
  AppState& a = two.a.state();
  constexpr int kEntries = 2048 * 2 + 5;  // three slices of seeding
  const std::string bookId = localBookWithEntries(two.a, "Hall", kEntries);
  const std::string accountId = a.accountsOf(bookId).front().id;

  two.turnCloudOnA(bookId);
  const std::size_t queuedAtOnce = two.a.queue(bookId).size();
  EXPECT_GE(queuedAtOnce, 2048u) << "a slice at once";
  EXPECT_LT(queuedAtOnce, static_cast<std::size_t>(kEntries)) << "the rest a slice at a time";
  EXPECT_FALSE(two.a.coordination().outbox().isSeeded(bookId));

  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  EXPECT_TRUE(two.a.queue(bookId).empty());
  EXPECT_TRUE(two.a.coordination().outbox().isSeeded(bookId));
  std::size_t inAccount = 0;
  for (const auto& [bucket, box] : two.server.storedOps(bookId)) inAccount += bucket == accountId ? 1 : 0;
  EXPECT_EQ(inAccount, static_cast<std::size_t>(kEntries) + 1) << "each entry once, and the account";
  two.joinBOwnerDevice(bookId);
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  const auto onB = std::count_if(two.b.state().transactions.begin(), two.b.state().transactions.end(),
                                 [&](const Tx& tx) { return tx.bookId == bookId; });
  EXPECT_EQ(onB, kEntries);
}

TEST_P(SyncRoundStepsTest, AJoinedBooksFirstPullDropsItsQueueProtectsNothingAndNeverPushes) {
  const std::string bookId = two.cloudBookOnA();
  post(two.a, bookId, 100, "from A");
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  two.joinBOwnerDevice(bookId);
  two.b.coordination().enqueueKeys(bookId, {"tx:never-pushed"});
  ASSERT_FALSE(two.b.queue(bookId).empty());

  bool armed = false;
  QObject::connect(&two.b.state(), &AppState::changed, [&] { armed = armed || two.b.state().opening().openingJoinPull(); });
  const int before = postedOps(bookId);
  const SyncReport report = two.b.round(bookId);
  EXPECT_EQ(report.status, std::nullopt);
  EXPECT_EQ(report.pushedCount, 0);
  EXPECT_EQ(postedOps(bookId), before) << "a join pull posts nothing";
  EXPECT_TRUE(two.b.queue(bookId).empty()) << "what was queued before the first pull is dropped";
  EXPECT_TRUE(armed) << "the opening shows the join pull";
  EXPECT_FALSE(two.b.state().opening().openingJoinPull()) << "and lets go of it afterwards";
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

// Coming back to the foreground only looks for what changed elsewhere. While a
// failure keeps the tick away, that round is the one the return starts itself:
// it pulls, and leaves the push side's upkeep (cover, files) to a later round.
TEST_P(SyncRoundStepsTest, AReturnToTheForegroundPullsWithoutTheUpkeep) {
  const std::string bookId = two.sharedBook();
  std::vector<std::string> steps;
  auto log = std::make_unique<FileStepLog>(steps);
  FileStepLog& files = *log;
  TwoDevicesAccess::syncHost(two.b.state()).setFileSteps(std::move(log));
  files.coverFails = true;
  ASSERT_EQ(two.b.round(bookId, false, true).status, "cover_read");
  ASSERT_TRUE(two.b.coordination().syncFailOf(bookId)) << "the failure keeps the tick away for a while";
  files.coverFails = false;
  post(two.a, bookId, 500, "while B was away");
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  ASSERT_TRUE(two.b.queue(bookId).empty());

  steps.clear();
  two.b.state().setInForeground(false);
  two.b.state().setInForeground(true);
  two.b.settle(bookId);
  EXPECT_EQ(notes(two.b, bookId), std::vector<std::string>{"while B was away"});
  EXPECT_EQ(std::set<std::string>(steps.begin(), steps.end()), std::set<std::string>{"fetch cover"});
  EXPECT_FALSE(two.b.coordination().syncFailOf(bookId)) << "the clean round settles the failure";
}

TEST_P(SyncRoundStepsTest, ACleanRoundWithNothingLeftToSendEndsPuttingTheBookOnItsServer) {
  const std::string bookId = two.cloudBookOnA();
  AppState& a = two.a.state();
  // As a publish cut short leaves a book the server already holds whole.
  for (Book& book : a.books) {
    if (book.id == bookId) book.cloudInitializing = true;
  }
  // Failing before the entry is posted: the round its posting wakes may finish
  // while the posting is flushed, and would send it.
  two.server.setFault(test::SyncFault::plainTextError);
  post(two.a, bookId, 100, "waits on A");
  EXPECT_TRUE(two.a.round(bookId).status);
  two.server.setFault(test::SyncFault::none);
  EXPECT_TRUE(a.bookById(bookId)->cloudInitializing) << "a failed round with keys left keeps the mark";

  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  ASSERT_TRUE(two.a.queue(bookId).empty());
  EXPECT_FALSE(a.bookById(bookId)->cloudInitializing);
  PermissionGroup shape;
  shape.allAccounts = true;
  shape.viewTxs = TxScope::all;
  const std::optional<PermissionGroup> viewers = a.members().addPermGroup(shape, "Viewers");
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

// Random edits by the owner's device, a manager's and a plain member's, and by a
// fourth device taken off the book halfway, through a server that drops a tenth
// of the requests, before or after handling them. Afterwards every device still
// in the book and the server hold the same book, none that was posted is lost,
// and the device taken off holds nothing written after it left. An edit made
// where a deletion had not arrived yet may bring the entry back: whichever of
// the two reaches the server last wins.
// VOMA_LONG_FAULT_RUN=1 runs the full 200 rounds.
TEST_P(SyncRoundStepsTest, RoundsThroughDroppedConnectionsLoseNothing) {
  const int rounds = std::getenv("VOMA_LONG_FAULT_RUN") ? 200 : 40;
  const std::string bookId = two.cloudBookOnA();
  TestDevice member("C");
  TestDevice leaver("D");
  two.inviteB(bookId, {addGroup("Managers", true)});
  const std::string staff = addGroup("Staff", false);
  two.invite(member, bookId, {staff});
  two.invite(leaver, bookId, {staff});
  ASSERT_TRUE(two.b.state().members().managesBook(bookId));
  ASSERT_FALSE(member.state().members().managesBook(bookId));
  std::vector<TestDevice*> devices{&two.a, &two.b, &member, &leaver};

  std::mt19937 dice(33);
  two.server.dropAtRandom(33, 10);
  std::set<std::string> posted;
  std::set<std::string> deleted;
  std::set<std::string> editedAfterDeleting;
  std::set<std::string> postedAfterLeaving;
  for (int round = 0; round < rounds; ++round) {
    if (round == rounds / 2) {
      ASSERT_NO_FATAL_FAILURE(takeOff(leaver, bookId));
      devices.pop_back();
    }
    TestDevice& device = *devices[dice() % devices.size()];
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
      if (devices.size() < 4) postedAfterLeaving.insert(note);
    } else if (action == 2) {
      const Tx& tx = *mine[dice() % mine.size()];
      TxEdit edit;
      edit.id = tx.id;
      edit.accountId = tx.accountId;
      edit.amountCents = tx.amountCents + 1;
      edit.happenedAt = tx.happenedAt;
      edit.note = tx.note;
      edit.categoryId = tx.categoryId;
      if (deleted.contains(tx.note)) editedAfterDeleting.insert(tx.note);
      s.ledger().updateTx(edit);
      device.flush();
    } else {
      const Tx& tx = *mine[dice() % mine.size()];
      deleted.insert(tx.note);
      s.ledger().deleteTx(tx.id);
      device.flush();
    }
    device.round(bookId);
  }
  two.server.dropAtRandom(33, 0);
  EXPECT_GT(two.server.droppedAtRandom(), 0);
  for (int settle = 0; settle < 3; ++settle) {
    for (TestDevice* device : devices) device->round(bookId);
  }
  for (TestDevice* device : devices) {
    ASSERT_EQ(device->round(bookId).status, std::nullopt) << device->label();
    EXPECT_TRUE(device->queue(bookId).empty()) << device->label();
  }
  const BookDigest onA = bookDigest(two.a.state(), bookId);
  for (TestDevice* device : devices) EXPECT_EQ(bookDigest(device->state(), bookId), onA) << device->label();
  EXPECT_EQ(serverTxs(two.server, two.a, bookId), onA.txs);
  std::set<std::string> kept;
  for (const std::string& note : notes(two.a, bookId)) kept.insert(note);
  for (const std::string& note : posted) {
    if (!editedAfterDeleting.contains(note)) {
      EXPECT_EQ(kept.contains(note), !deleted.contains(note)) << note;
    }
  }

  EXPECT_TRUE(leaver.round(bookId).removed);
  for (const std::string& note : notes(leaver, bookId)) EXPECT_FALSE(postedAfterLeaving.contains(note)) << note;
}

INSTANTIATE_TEST_SUITE_P(AccountKeys, SyncRoundStepsTest, bothAccountKeyProtocols(), accountKeyProtocolName);

}  // namespace
}  // namespace voma::tests
