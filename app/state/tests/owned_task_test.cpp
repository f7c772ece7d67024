// Work that belongs to an owner: never started once the owner has ended, and
// stopped at its next check when the owner ends while it waits.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <optional>

#include "domain/tests/run_task.h"
#include "state/owned_task.h"
#include "state/tests/run_to_end.h"

namespace voma {
namespace {

using namespace std::chrono_literals;

class OwnedTaskTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureQtApp(); }

  // Tells an end by OwnerGone from a normal end, which gives false; another exception passes
  // through and fails the test.
  static bool endedWithOwnerGone(const Pending& pending) {
    try {
      tests::runToEnd(pending);
    } catch (const OwnerGone&) {
      return true;
    }
    return false;
  }
};

TEST_F(OwnedTaskTest, WorkOfAnEndedOwnerNeverStarts) {
  Lifetime owner;
  // The watch is taken while the owner lives, and the start below must notice that it has ended
  // since.
  const LifeWatch watch = owner.watch();
  owner.end();
  bool started = false;
  const Pending work = startOwned(watch, [&]() -> QCoro::Task<> {
    started = true;
    co_return;
  });
  EXPECT_TRUE(endedWithOwnerGone(work));
  EXPECT_FALSE(started);
}

TEST_F(OwnedTaskTest, WorkStopsAtItsCheckWhenTheOwnerEndsWhileItWaits) {
  // The optional lets the test destroy the owner midway, so here its destructor ends it and not a
  // call to end().
  std::optional<Lifetime> owner(std::in_place);
  const LifeWatch watch = owner->watch();
  bool resumedPastCheck = false;
  const Pending work = startOwned(watch, [&, watch]() -> QCoro::Task<> {
    co_await QCoro::sleepFor(5ms);
    // Once the owner is gone this throws OwnerGone, which ends the coroutine before the flag is
    // set.
    watch.check();
    resumedPastCheck = true;
  });
  // No event loop has run since the start, so the sleep is still pending and the owner ends during
  // the wait.
  ASSERT_FALSE(work.isDone());
  owner.reset();
  EXPECT_TRUE(endedWithOwnerGone(work));
  EXPECT_FALSE(resumedPastCheck);
}

TEST_F(OwnedTaskTest, WorkOfALiveOwnerRunsAndFailsAsItself) {
  Lifetime owner;
  const Pending work = startOwned(owner.watch(), []() -> QCoro::Task<> {
    co_await QCoro::sleepFor(1ms);
    // With a live owner the failure must reach the waiter as its own type.
    throw std::runtime_error("disk full");
  });
  EXPECT_THROW(tests::runToEnd(work), std::runtime_error);
}

}  // namespace
}  // namespace voma
