#include <gtest/gtest.h>

#include <QEvent>

#include "domain/common/completer.h"
#include "domain/common/json.h"
#include "domain/sync/testing/loopback_sync_server.h"
#include "state/owned_task.h"
#include "state/transfer/book_transfers.h"
#include "state/transfer/tests/transfer_fixture.h"

namespace voma {
namespace {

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

  std::string publish(const std::string& crashAt) {
    const std::string bookId = addBook(kEntries, {}, false);
    runCrashingAt(crashAt, [&] {
      return Pending::start([this, bookId]() -> QCoro::Task<> {
        const PublishResult result = co_await state->transfers().publishLocalBook(
            bookId, {}, "create-token", server.address(), server.pin());
        EXPECT_EQ(result.error, std::nullopt);
      });
    });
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
