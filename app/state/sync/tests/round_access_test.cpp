// What a round leaves behind between two real devices: members' access names the
// documents just pushed, a failed refresh goes back into the queue, and a book
// that ended a clean round is remembered until it leaves the device.
#include <gtest/gtest.h>

#include "state/docs/doc_desk.h"
#include "state/docs/doc_submission.h"
#include "state/preferences.h"
#include "state/sync/tests/account_key_protocols.h"
#include "state/sync/tests/two_devices.h"
#include "state/catalog/book_catalog.h"
#include "state/ledger/book_ledger.h"

namespace voma::tests {
namespace {

// Breaks the server's answers once the push is through, before members' access
// is refreshed (the round's uploads come in between).
class FaultAfterPush : public NoRoundFiles {
 public:
  // Keeps a reference, so the server has to outlive the round that runs these steps.
  explicit FaultAfterPush(test::LoopbackSyncServer& server) : server_(server) {}
  QCoro::Task<std::optional<std::string>> uploadPending(std::string, std::shared_ptr<const std::vector<std::string>>,
                                                        std::set<std::string>) override {
    // The fault is not taken off here: whoever uses these steps must reset it on the server. The
    // empty answer reports the uploads as done, so the round goes on to the access refresh and
    // meets the fault there.
    server_.setFault(test::SyncFault::plainTextError);
    co_return std::nullopt;
  }

 private:
  test::LoopbackSyncServer& server_;
};

// Answers every round's uploads with one word.
class UploadsAnswer : public NoRoundFiles {
 public:
  explicit UploadsAnswer(std::string word) : word_(std::move(word)) {}
  QCoro::Task<std::optional<std::string>> uploadPending(std::string, std::shared_ptr<const std::vector<std::string>>,
                                                        std::set<std::string>) override {
    // A word here is a failure the round reports as its status; success would be an empty
    // optional.
    co_return word_;
  }

 private:
  std::string word_;
};

class RoundAccessTest : public ::testing::TestWithParam<int> {
 protected:
  RoundAccessTest() : two(GetParam()) {}

  // The pinned time is static, so it has to be taken off here or it would carry over into the next
  // test.
  void TearDown() override { Clock::pin(std::nullopt); }

  // Books the expense on the first account of the book and flushes the device before returning, so
  // a caller can start a round at once. A refusal throws, since ASSERT works only in functions
  // that return void.
  static BookDoc submitExpense(TestDevice& device, const std::string& bookId) {
    AppState& s = device.state();
    DocSubmission submission;
    submission.kind = BookDocKind::expense;
    submission.amountCents = 1800;
    submission.reason = "train tickets";
    submission.happenedAt = Clock::now();
    submission.fromAccountId = s.accountsOf(bookId).front().id;
    const std::optional<BookDoc> doc = s.docDesk().submitDoc(submission);
    if (!doc) throw std::runtime_error("the document was refused");
    device.flush();
    return *doc;
  }

  // A preference that was never stored gives a null Json, which differs from the empty array left
  // once the last remembered book is taken out.
  static Json reached(TestDevice& device) {
    const std::optional<std::string> text = readPreferenceText(device.state().preferences(), "cloud_reached");
    return text ? Json::parse(*text) : Json();
  }

  // The buckets the device's last registration on the server grants.
  std::set<std::string> lastGrants(const std::string& bookId, const std::string& deviceId) const {
    // Registrations come oldest first and the last one is what counts. A device that never
    // registered yields an empty set, so a check that a bucket is absent passes for it as well.
    const std::vector<std::string> registrations = two.server.registrationsOf(bookId, deviceId);
    std::set<std::string> buckets;
    if (registrations.empty()) return buckets;
    const Json body = Json::parse(registrations.back());
    for (const Json& grant : body.value("grants", Json::array())) buckets.insert(grant.value("bucket_id", ""));
    return buckets;
  }

  TwoDevices two;
};

TEST_P(RoundAccessTest, ADocumentPushedByTheOwnerIsNamedInTheOtherDevicesAccess) {
  const std::string bookId = two.sharedBook();
  const std::string onB = two.b.syncIdentity().id;
  const BookDoc doc = submitExpense(two.a, bookId);
  // B's access is read before B runs a round of its own, so the new bucket in it can only come
  // from A's round.
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  EXPECT_TRUE(lastGrants(bookId, onB).contains(doc.id)) << "B's access names the new document after A's round";
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  const std::vector<BookDoc> docs = TwoDevicesAccess::syncHost(two.b.state()).docsOf(bookId);
  EXPECT_TRUE(std::any_of(docs.begin(), docs.end(), [&](const BookDoc& each) { return each.id == doc.id; }));
}

// A round of a book that is still open but no longer on screen sends its queued
// documents all the same.
TEST_P(RoundAccessTest, AQueuedDocumentOfABookNotOnScreenIsPlacedAndPushed) {
  const std::string bookId = two.sharedBook();
  const BookDoc doc = submitExpense(two.a, bookId);
  two.a.settle(bookId);
  // Any other id as the current book puts this one off screen. It is put back right after the
  // round, ahead of the first assertion.
  two.a.state().currentBookId = "another-book";
  const SyncReport pushed = two.a.round(bookId);
  two.a.state().currentBookId = bookId;
  ASSERT_EQ(pushed.status, std::nullopt);
  // Exactly one entry: the document has to be reported as sent, and not twice.
  EXPECT_EQ(std::count(pushed.done.begin(), pushed.done.end(), "doc:" + doc.id), 1);
  EXPECT_TRUE(two.server.bucketCreation(bookId, doc.id)) << "its bucket was placed";
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  const std::vector<BookDoc> docs = TwoDevicesAccess::syncHost(two.b.state()).docsOf(bookId);
  EXPECT_TRUE(std::any_of(docs.begin(), docs.end(), [&](const BookDoc& each) { return each.id == doc.id; }));
}

TEST_P(RoundAccessTest, AnAccessRefreshThatFailsAfterADocumentIsQueuedAgainAsARepair) {
  const std::string bookId = two.sharedBook();
  const std::string onB = two.b.syncIdentity().id;
  const BookDoc doc = submitExpense(two.a, bookId);
  two.a.settle(bookId);
  StateSyncHost& host = TwoDevicesAccess::syncHost(two.a.state());
  // The push meets a healthy server and the fault starts with the uploads, so the document goes
  // out while the access refresh after it fails.
  host.setFileSteps(std::make_unique<FaultAfterPush>(two.server));
  const SyncReport failed = two.a.round(bookId);
  // The steps have to come off before the second round, because left in place they would set the
  // fault again and that round would fail too.
  host.setFileSteps(nullptr);
  two.server.setFault(test::SyncFault::none);
  EXPECT_TRUE(failed.status);
  EXPECT_EQ(std::count(failed.done.begin(), failed.done.end(), "doc:" + doc.id), 1) << "the document itself went out";
  // The failed refresh shows in three places: "acl" is back in the queue marked as a repair, the
  // book has a failure noted, and B's last registration still lacks the document. The clean round
  // below has to clear all three.
  EXPECT_TRUE(two.a.coordination().outbox().isRepair(bookId, "acl"));
  EXPECT_TRUE(two.a.coordination().syncFailOf(bookId));
  EXPECT_FALSE(lastGrants(bookId, onB).contains(doc.id));

  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  EXPECT_TRUE(two.a.queue(bookId).empty());
  EXPECT_FALSE(two.a.coordination().syncFailOf(bookId));
  EXPECT_TRUE(lastGrants(bookId, onB).contains(doc.id));
}

// "not_found" after a push means the book is gone only for a device that joined it.
TEST_P(RoundAccessTest, AnUploadAnsweredNotFoundRemovesAJoinedBookAndFailsTheCreators) {
  const std::string bookId = two.sharedBook();
  struct Case {
    TestDevice* device;
    bool removed;
  };
  // Device A created the book and B joined it. Both get the same answer from the uploads, so the
  // differing outcome rests on how each device came to the book.
  for (const Case& c : {Case{&two.a, false}, Case{&two.b, true}}) {
    SCOPED_TRACE(c.device->label());
    AppState& s = c.device->state();
    c.device->settle(bookId);
    TwoDevicesAccess::syncHost(s).setFileSteps(std::make_unique<UploadsAnswer>("not_found"));
    // The new transaction gives the round something to push; the uploads whose answer matters here
    // come after a push.
    ASSERT_EQ(s.ledger().addTx(s.accountsOf(bookId).front().id, 500, std::nullopt, Clock::now(), TxType::expense, {}),
              PostTxResult::posted);
    const SyncReport report = c.device->round(bookId);
    c.device->settle(bookId);
    // The status carries the word unchanged on both devices; only the removed flag and the pending
    // notice tell them apart.
    EXPECT_EQ(report.status, "not_found");
    EXPECT_EQ(report.removed, c.removed);
    EXPECT_EQ(s.catalog().pendingRemovedBook().has_value(), c.removed);
    // The entry went out and nothing waits: no notice names a made-up key.
    EXPECT_TRUE(c.device->coordination().pendingSyncKeys(bookId).empty());
    EXPECT_FALSE(c.device->coordination().syncFailOf(bookId));
  }
}

TEST_P(RoundAccessTest, ABookIsRememberedAfterItsFirstCleanRoundUntilItLeavesTheDevice) {
  // The book is already remembered when the helper returns, in memory and in the stored preference
  // alike.
  const std::string bookId = two.cloudBookOnA();
  EXPECT_TRUE(two.a.coordination().cloudReached(bookId));
  EXPECT_EQ(reached(two.a), Json::array({bookId}));

  two.joinBOwnerDevice(bookId);
  // B needs two rounds: the first only pulls what the join brings and does not count, and the
  // second is the clean one that is remembered.
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  EXPECT_FALSE(two.b.coordination().cloudReached(bookId)) << "a join pull alone is no clean round";
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  EXPECT_TRUE(two.b.coordination().cloudReached(bookId));

  two.a.restart();
  EXPECT_TRUE(two.a.coordination().cloudReached(bookId)) << "the record survives a restart";
  two.a.open(bookId);
  AppState& a = two.a.state();
  // Starts with a word that is not success, so a deletion that never wrote its result cannot pass
  // for the empty optional expected below.
  auto word = std::make_shared<CloudWord>(std::string("unfinished"));
  const Pending deleting = Pending::start([&a, bookId, word]() -> QCoro::Task<> {
    *word = co_await a.catalog().deleteBookHere(bookId);
  });
  // The deletion is started rather than awaited, because the removed-book notice has to be
  // answered while it is still under way. Only after that does the test wait for it to end.
  ASSERT_TRUE(waitFor([&] { return a.catalog().pendingRemovedBook().has_value(); }));
  runToEnd(a.catalog().acknowledgeRemovedBook(bookId));  // as the user does on the notice
  ASSERT_TRUE(waitFor([&] { return deleting.isDone(); }));
  EXPECT_EQ(*word, std::nullopt);
  two.a.flush();
  EXPECT_FALSE(two.a.coordination().cloudReached(bookId));
  // The stored list is checked beside the in-memory answer. It has to be an empty array, so the id
  // was taken out and the preference itself stays.
  EXPECT_EQ(reached(two.a), Json::array());
}

INSTANTIATE_TEST_SUITE_P(AccountKeys, RoundAccessTest, bothAccountKeyProtocols(), accountKeyProtocolName);

}  // namespace
}  // namespace voma::tests
