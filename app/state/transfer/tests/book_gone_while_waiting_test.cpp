// Leaving a cloud and moving a book to a fresh id both wait for the book's running
// round before they touch it. A book that leaves the device during that wait stops
// the work: leaving answers "missing", the move changes nothing, and nothing of the
// book comes back under either id.
#include <gtest/gtest.h>

#include "domain/common/completer.h"
#include "state/sync/round_file_steps.h"
#include "state/sync/tests/two_devices.h"
#include "state/transfer/book_rekey.h"
#include "state/transfer/book_transfers.h"
#include "state/catalog/book_catalog.h"

namespace voma::tests {
namespace {

// Holds every round at its cover fetch until the gate opens.
class HeldAtCover : public NoRoundFiles {
 public:
  explicit HeldAtCover(Completer gate) : gate_(std::move(gate)) {}
  QCoro::Task<bool> fetchWantedCover(std::string) override {
    co_await gate_;
    co_return true;
  }

 private:
  Completer gate_;
};

class BookGoneWhileWaitingTest : public ::testing::Test {
 protected:
  // A's cloud book, with a round of it under way that holds until `gate` opens.
  void holdARound() {
    bookId = two.cloudBookOnA();
    TwoDevicesAccess::syncHost(a()).setFileSteps(std::make_unique<HeldAtCover>(gate));
    two.a.coordination().syncBook(bookId, false);
    ASSERT_TRUE(two.a.coordination().syncRunning(bookId));
  }

  // The server says the book is gone and the user has seen the notice.
  void removeTheBook() {
    a().catalog().reportRemovedBook(bookId, BookFeedbackKind::deleted);
    runToEnd(a().catalog().acknowledgeRemovedBook(bookId));
    ASSERT_FALSE(a().bookById(bookId));
  }

  void expectNothingLeft() {
    EXPECT_TRUE(a().books.empty());
    EXPECT_TRUE(a().transactions.empty());
    EXPECT_FALSE(a().transfers().hasPendingBookTransfer(bookId));
    for (const auto& [entry, value] : two.a.secrets()->entries()) EXPECT_FALSE(entry.starts_with("bmk_")) << entry;
  }

  AppState& a() { return two.a.state(); }

  TwoDevices two;
  Completer gate;
  std::string bookId;
};

TEST_F(BookGoneWhileWaitingTest, LeavingTheCloudAnswersMissing) {
  holdARound();
  std::vector<std::string> steps;
  a().transfers().setStepGate([&steps](std::string name) -> QCoro::Task<> {
    steps.push_back(std::move(name));
    co_return;
  });
  std::optional<std::string> answer = "not yet";
  const Pending leaving = Pending::start([&]() -> QCoro::Task<> {
    answer = co_await a().transfers().leaveCloudKeepLocal(bookId);
  });
  ASSERT_TRUE(waitFor([&] { return !steps.empty(); })) << "the leave records itself before it waits";
  waitFor([] { return false; }, 100);
  ASSERT_FALSE(leaving.isDone()) << "the leave waits for the round";

  removeTheBook();
  gate.complete();
  runToEnd(leaving.settled());
  two.a.settle(bookId);
  EXPECT_EQ(answer, "missing");
  EXPECT_FALSE(a().transfers().runningBookId());
  expectNothingLeft();
}

TEST_F(BookGoneWhileWaitingTest, AMoveToAFreshIdChangesNothing) {
  holdARound();
  std::optional<std::string> moved = "not yet";
  const Pending moving = Pending::start([&]() -> QCoro::Task<> {
    moved = co_await a().rekeys().rekeyLoadedBook(bookId);
  });
  ASSERT_TRUE(waitFor([&] { return a().rekeys().rekeying(bookId); })) << "the move waits for the round";

  removeTheBook();
  gate.complete();
  runToEnd(moving.settled());
  two.a.settle(bookId);
  EXPECT_EQ(moved, std::nullopt);
  EXPECT_FALSE(a().rekeys().rekeying(bookId));
  expectNothingLeft();
}

}  // namespace
}  // namespace voma::tests
