#include <gtest/gtest.h>

#include <QEvent>

#include "domain/common/completer.h"
#include "domain/common/json.h"
#include "domain/sync/testing/loopback_sync_server.h"
#include "state/owned_task.h"
#include "state/transfer/book_transfers.h"
#include "state/transfer/tests/transfer_fixture.h"
#include "state/ledger/book_ledger.h"

namespace voma {
namespace {

using tests::resultOf;
using tests::runToEnd;

constexpr int kEntries = 5;

// A book moved between this device and the loopback server, with the program
// "crashing" after one recorded step: the state goes away while the transfer
// waits there, a new state opens the same home, and the transfer is resumed.
class BookTransfersTest : public tests::TransferFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  void TearDown() override {
    TransferFixture::TearDown();
    state.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Runs the transfer; when it reaches the step named `crashAt`, the state is
  // dropped there and a new one started on the same home.
  template <class Start>
  void runCrashingAt(const std::string& crashAt, Start startTransfer) {
    Completer stop;
    bool reached = false;
    state->transfers().setStepGate([&](std::string step) -> QCoro::Task<> {
      if (step != crashAt) co_return;
      reached = true;
      co_await stop;
    });
    Pending run = startTransfer();
    waitUntil([&] { return reached || run.isDone(); });
    EXPECT_EQ(reached, crashAt != "none") << "the transfer never stopped at " << crashAt;
    if (!reached) {
      runToEnd(run.settled());
      // The gate holds this call's locals; later transfers of the test must not reach it.
      state->transfers().setStepGate(nullptr);
      return;
    }
    // Nothing more of this state is written: what is on disk is what a crash leaves.
    state.reset();
    stop.complete();
    runToEnd(run.settled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    restart();
  }

  // Entering the book may have resumed the transfer already; the user's
  // "Continue" finishes what is left.
  std::optional<std::string> resume() {
    openCurrent();
    waitUntil([&] { return !state->transfers().resuming(); });
    if (!state->transfers().hasPendingBookTransfer(state->currentBookId)) return std::nullopt;
    return resultOf(state->transfers().resumeBookTransfer(state->currentBookId));
  }

  // Operations stored in the account's bucket: the account's own record and one
  // per entry, none twice.
  std::size_t entriesOnServer(const std::string& bookId) {
    const std::string accountId = state->bookAccounts(bookId).front().id;
    std::size_t count = 0;
    for (const auto& [bucket, box] : server.storedOps(bookId)) count += bucket == accountId ? 1 : 0;
    return count;
  }

  Pending publishing(const std::string& bookId) {
    return Pending::start([this, bookId]() -> QCoro::Task<> {
      const PublishResult result = co_await state->transfers().publishLocalBook(bookId, {}, "create-token",
                                                                                server.address(), server.pin());
      EXPECT_EQ(result.error, std::nullopt);
    });
  }

  std::string publish(const std::string& crashAt, bool withFile = false) {
    const std::string bookId = addBook(kEntries, {}, withFile);
    runCrashingAt(crashAt, [&] { return publishing(bookId); });
    if (state->transfers().hasPendingBookTransfer(state->currentBookId)) EXPECT_EQ(resume(), std::nullopt);
    return state->currentBookId;
  }

  test::LoopbackSyncServer server;
};

class PublishCrash : public BookTransfersTest {};

TEST_P(PublishCrash, ResumingFinishesThePublishOnce) {
  start();
  const std::string bookId = publish(GetParam());
  const Book* book = state->bookById(bookId);
  ASSERT_TRUE(book);
  EXPECT_EQ(book->mode, BookMode::private_);
  EXPECT_FALSE(book->cloudInitializing);
  EXPECT_FALSE(state->transfers().hasPendingBookTransfer(bookId));
  EXPECT_TRUE(server.hasBook(bookId));
  EXPECT_EQ(entriesOnServer(bookId), static_cast<std::size_t>(kEntries + 1));
  EXPECT_EQ(state->syncStatus()->pendingSyncKeys(bookId), std::vector<std::string>{});

  restart();
  openCurrent();
  EXPECT_EQ(entriesOf(bookId), kEntries);
  EXPECT_FALSE(state->transfers().hasPendingBookTransfer(bookId));
}

INSTANTIATE_TEST_SUITE_P(AfterEachStep, PublishCrash,
                         ::testing::Values("none", "recorded", "reserved", "switched", "queued"));

// A round of the book may run while its resumed publish is under way, and it
// puts the book on its server itself. The publish then ends with that upload: it
// neither takes the book for one already on a cloud nor queues anything anew.
class RoundInResumedPublish : public BookTransfersTest {};

TEST_P(RoundInResumedPublish, ARoundThatFinishedTheUploadEndsThePublish) {
  start();
  const std::string bookId = addBook(kEntries, {}, false);
  runCrashingAt(GetParam(), [&] { return publishing(bookId); });
  bool uploadedByRound = false;
  state->transfers().setStepGate([&](std::string step) -> QCoro::Task<> {
    if (step != "recorded" || uploadedByRound) co_return;
    co_await state->syncBook(bookId);
    uploadedByRound = !state->bookById(bookId)->cloudInitializing;
  });
  EXPECT_EQ(resume(), std::nullopt);
  state->transfers().setStepGate(nullptr);
  ASSERT_TRUE(uploadedByRound) << "the round did not finish the upload before the publish went on";
  EXPECT_FALSE(state->transfers().hasPendingBookTransfer(bookId));
  EXPECT_EQ(entriesOnServer(bookId), static_cast<std::size_t>(kEntries + 1));
  EXPECT_EQ(state->syncStatus()->pendingSyncKeys(bookId), std::vector<std::string>{});
}

// Only a crash after the book was switched leaves it waiting for its upload.
INSTANTIATE_TEST_SUITE_P(AfterTheSwitch, RoundInResumedPublish, ::testing::Values("switched", "queued"));

// The book's attachment goes up with it: the round that sends the entries
// stores the file, once, whichever step the program stopped at.
class PublishWithFileCrash : public BookTransfersTest {
 protected:
  int objectPuts(const std::string& fileId) const {
    const std::vector<test::LoopbackSyncServer::Received> received = server.received();
    return static_cast<int>(std::count_if(received.begin(), received.end(), [&](const auto& each) {
      return each.method == "PUT" && each.path.find("/objects/" + fileId) != std::string::npos;
    }));
  }
};

TEST_P(PublishWithFileCrash, ResumingFinishesThePublishAndStoresTheFileOnce) {
  start();
  const std::string bookId = publish(GetParam(), true);
  const Book* book = state->bookById(bookId);
  ASSERT_TRUE(book);
  EXPECT_FALSE(book->cloudInitializing);
  EXPECT_FALSE(state->transfers().hasPendingBookTransfer(bookId));
  EXPECT_EQ(entriesOnServer(bookId), static_cast<std::size_t>(kEntries + 1));
  const auto withFile = std::find_if(state->transactions.begin(), state->transactions.end(),
                                     [&](const Tx& tx) { return tx.bookId == bookId && !tx.files.empty(); });
  ASSERT_NE(withFile, state->transactions.end());
  const TxFile file = withFile->files.front();
  EXPECT_FALSE(state->syncStatus()->pendingUploadBucket(bookId, file.id)) << "nothing left to upload";
  ASSERT_TRUE(server.object(bookId, file.id));
  EXPECT_EQ(objectPuts(file.id), 1) << "the file was sent once";

  // Without its local copy the file still opens: from the server.
  runToEnd(state->ledger().dropTxFiles(bookId, {file}));
  EXPECT_EQ(resultOf(state->ledger().readTxFileBytes(bookId, file.id, file)), Bytes(64, 0x42));
}

// The veil's counts follow the files as the round stores them, one by one.
TEST_F(PublishWithFileCrash, TheUploadShowsItsFileCountsAsTheFilesGoUp) {
  start();
  const std::string bookId = addBook(kEntries);
  const std::optional<TxFile> second = resultOf(state->ledger().saveTxFile(bookId, Bytes(32, 0x17), "image/png", "s.png"));
  ASSERT_TRUE(second);
  TxExtras extras;
  extras.files = {*second};
  ASSERT_EQ(state->ledger().addTx(state->bookAccounts(bookId).front().id, 700, std::nullopt, Clock::now(), TxType::expense,
                         extras),
            PostTxResult::posted);
  runToEnd(state->flushPendingWrites());

  std::vector<ProgressPair> seen;
  const TransferProgress& progress = state->transferProgress();
  QObject::connect(state.get(), &AppState::changed, state.get(), [&] {
    if (!progress.uploadBookId() || progress.uploadStage() != BookUploadStage::attachments) return;
    const ProgressPair now{progress.uploadFilesDone(), progress.uploadFileTotal()};
    if (seen.empty() || seen.back() != now) seen.push_back(now);
  });
  const PublishResult result =
      resultOf(state->transfers().publishLocalBook(bookId, {}, "create-token", server.address(), server.pin()));
  ASSERT_EQ(result.error, std::nullopt);
  EXPECT_EQ(seen, (std::vector<ProgressPair>{{0, 2}, {1, 2}, {2, 2}}));
  EXPECT_EQ(progress.uploadFilesDone(), 2) << "the counts reached stay after the upload";
  EXPECT_EQ(progress.uploadFileTotal(), 2);
}

// The veil names the round's stages in their order: the server confirms the
// records, the accepted keys are verified and taken off the queue, the files go
// up, the book is finalised.
TEST_F(PublishWithFileCrash, TheUploadNamesTheRoundsStagesInOrder) {
  start();
  const std::string bookId = addBook(kEntries);
  std::vector<BookUploadStage> seen;
  const TransferProgress& progress = state->transferProgress();
  QObject::connect(state.get(), &AppState::changed, state.get(), [&] {
    if (!progress.uploadBookId()) return;
    if (seen.empty() || seen.back() != progress.uploadStage()) seen.push_back(progress.uploadStage());
  });
  const PublishResult result =
      resultOf(state->transfers().publishLocalBook(bookId, {}, "create-token", server.address(), server.pin()));
  ASSERT_EQ(result.error, std::nullopt);
  using enum BookUploadStage;
  const auto confirmed = std::find(seen.begin(), seen.end(), confirming);
  EXPECT_EQ(std::vector<BookUploadStage>(confirmed, seen.end()),
            (std::vector<BookUploadStage>{confirming, verifying, finalizing, attachments, finalizing}));
}

// The veil follows the records: the entries are prepared, the count sent rises
// as the server takes them, and the accepted keys are checked ("verifying")
// after the push is in and before the files go up.
TEST_F(PublishWithFileCrash, TheUploadsRecordCountRisesAndTheAcceptedKeysAreVerified) {
  start();
  const std::string bookId = addBook(kEntries);
  std::vector<std::int64_t> sent;
  std::vector<BookUploadStage> stages;
  bool prepared = false;
  bool verifiedAll = false;
  const TransferProgress& progress = state->transferProgress();
  QObject::connect(state.get(), &AppState::changed, state.get(), [&] {
    if (!progress.uploadBookId()) return;
    if (const auto done = progress.uploadRecordsDone(); done && (sent.empty() || sent.back() != *done)) {
      sent.push_back(*done);
    }
    if (stages.empty() || stages.back() != progress.uploadStage()) stages.push_back(progress.uploadStage());
    prepared = prepared || progress.uploadPrepareProgress().has_value();
    if (const auto& verify = progress.uploadVerifyProgress(); verify && verify->total > 0) {
      verifiedAll = verifiedAll || verify->done == verify->total;
    }
  });
  const PublishResult result =
      resultOf(state->transfers().publishLocalBook(bookId, {}, "create-token", server.address(), server.pin()));
  ASSERT_EQ(result.error, std::nullopt);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()));
  EXPECT_GE(sent.back(), static_cast<std::int64_t>(kEntries)) << "every entry counted as sent";
  EXPECT_TRUE(prepared);
  EXPECT_TRUE(verifiedAll);
  const auto at = [&](BookUploadStage stage) { return std::find(stages.begin(), stages.end(), stage); };
  ASSERT_NE(at(BookUploadStage::verifying), stages.end());
  EXPECT_LT(at(BookUploadStage::confirming), at(BookUploadStage::verifying));
  EXPECT_LT(at(BookUploadStage::verifying), at(BookUploadStage::attachments));
}

INSTANTIATE_TEST_SUITE_P(AfterEachStep, PublishWithFileCrash,
                         ::testing::Values("none", "recorded", "reserved", "switched", "queued"));

class LeaveCrash : public BookTransfersTest {};

TEST_P(LeaveCrash, ResumingFinishesTheLeaveOnce) {
  start();
  const std::string cloudId = publish("none");
  ASSERT_TRUE(server.hasBook(cloudId));
  runCrashingAt(GetParam(), [&] {
    return Pending::start([this, cloudId]() -> QCoro::Task<> {
      EXPECT_EQ(co_await state->transfers().leaveCloudKeepLocal(cloudId), std::nullopt);
    });
  });
  if (state->transfers().hasPendingBookTransfer(state->currentBookId)) EXPECT_EQ(resume(), std::nullopt);

  const std::string localId = state->currentBookId;
  EXPECT_NE(localId, cloudId);
  const Book* book = state->bookById(localId);
  ASSERT_TRUE(book);
  EXPECT_EQ(book->mode, BookMode::local);
  EXPECT_FALSE(book->serverUrl);
  EXPECT_FALSE(state->bookById(cloudId));
  EXPECT_FALSE(state->transfers().hasPendingBookTransfer(localId));
  // The last owner device gone, the book is deleted on its server.
  EXPECT_FALSE(server.hasBook(cloudId));

  restart();
  openCurrent();
  EXPECT_EQ(entriesOf(localId), kEntries);
  EXPECT_FALSE(state->store()->hasBookRows(cloudId));
}

INSTANTIATE_TEST_SUITE_P(AfterEachStep, LeaveCrash, ::testing::Values("none", "recorded", "prepared"));

TEST_F(BookTransfersTest, ALeaveTheServerRefusesKeepsTheCloudBook) {
  start();
  const std::string cloudId = publish("none");
  server.setFault(test::SyncFault::plainTextError);
  const std::optional<std::string> error = resultOf(state->transfers().leaveCloudKeepLocal(cloudId));
  server.setFault(test::SyncFault::none);
  ASSERT_TRUE(error);
  EXPECT_EQ(state->currentBookId, cloudId);
  EXPECT_EQ(state->bookById(cloudId)->mode, BookMode::private_);
  EXPECT_EQ(entriesOf(cloudId), kEntries);
  EXPECT_TRUE(state->transfers().hasPendingBookTransfer(cloudId));
  EXPECT_TRUE(server.hasBook(cloudId));

  // Declining to try again drops the record; the book syncs as before.
  runToEnd(state->transfers().cancelBookTransfer(cloudId));
  EXPECT_FALSE(state->transfers().hasPendingBookTransfer(cloudId));
  EXPECT_FALSE(state->transfers().forbidsSync(cloudId));
}

TEST_F(BookTransfersTest, AnotherTransferOrAForeignBookIsRefused) {
  start();
  const std::string bookId = addBook(1);
  EXPECT_EQ(resultOf(state->transfers().publishLocalBook("book-nope", {}, "t", server.address(), server.pin())).error,
            "missing");
  EXPECT_EQ(resultOf(state->transfers().leaveCloudKeepLocal(bookId)), std::nullopt);  // local: nothing to do
  EXPECT_EQ(resultOf(state->transfers().resumeBookTransfer("book-other")), "locked");
}

}  // namespace
}  // namespace voma
