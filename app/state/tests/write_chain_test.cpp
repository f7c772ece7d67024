// Serial write chains and the shared pending results they hand out.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <stdexcept>

#include "state/tests/run_to_end.h"
#include "state/write_chain.h"
#include "state/tests/state_test_app.h"

namespace voma {
namespace {

using namespace std::chrono_literals;

// Checks order, failures and waiting in write chains and pending results, using timed writes that
// log themselves. A write notes its name in started, sleeps, then throws or notes its name in
// finished, so the two lists show what ran and when. The sleeps need a Qt application, which is
// set up once for the suite.
class WriteChainTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tests::ensureStateTestApp();
  }

  // A write that takes a while and leaves its name in the log when it ends.
  std::function<QCoro::Task<>()> write(std::string name, std::chrono::milliseconds takes, bool fails = false) {
    // The captures live in the closure and not in the coroutine frame, so the function object must
    // stay alive until its task has ended.
    return [this, name, takes, fails]() -> QCoro::Task<> {
      started.push_back(name);
      co_await QCoro::sleepFor(takes);
      if (fails) throw std::runtime_error(name + " failed");
      finished.push_back(name);
    };
  }

  // A result that succeeds gives false, and an exception of another type goes on to the test.
  static bool failsWith(const Pending& pending, const std::string& message) {
    try {
      tests::runToEnd(pending);
    } catch (const std::runtime_error& e) {
      return e.what() == message;
    }
    return false;
  }

  std::vector<std::string> started;
  std::vector<std::string> finished;
};

TEST_F(WriteChainTest, WritesRunOneAtATimeInRequestOrder) {
  WriteChain chain;
  // Side by side these would finish as quick, middle, slow; only waiting in line gives the order
  // expected below.
  chain.enqueue(write("slow", 30ms));
  chain.enqueue(write("quick", 1ms));
  const Pending last = chain.enqueue(write("middle", 10ms));
  EXPECT_EQ(started, std::vector<std::string>{"slow"}) << "later writes wait for the tail";
  tests::runToEnd(chain.tail().settled());
  EXPECT_TRUE(last.isDone());
  EXPECT_EQ(finished, (std::vector<std::string>{"slow", "quick", "middle"}));
}

TEST_F(WriteChainTest, AFailedWriteFailsOnlyItsOwnResult) {
  WriteChain chain;
  const Pending broken = chain.enqueue(write("broken", 5ms, true));
  const Pending next = chain.enqueue(write("next", 1ms));
  tests::runToEnd(chain.tail().settled());
  EXPECT_TRUE(failsWith(broken, "broken failed"));
  EXPECT_FALSE(next.failed());
  EXPECT_FALSE(chain.tail().failed()) << "the chain never carries a failure on";
  EXPECT_EQ(finished, std::vector<std::string>{"next"});
}

TEST_F(WriteChainTest, ManyWaitersBeforeAndAfterCompletion) {
  WriteChain chain;
  const Pending pending = chain.enqueue(write("w", 5ms));
  int resumed = 0;
  const auto waiter = [&resumed](Pending p) -> QCoro::Task<> {
    co_await p;
    ++resumed;
  };
  auto first = waiter(pending);
  // Both waiters are suspended on one result before the write ends; the third, further down,
  // awaits a result that is already done.
  auto second = waiter(pending);
  tests::runToEnd(chain.tail().settled());
  EXPECT_EQ(resumed, 2);
  tests::runToEnd(waiter(pending));
  EXPECT_EQ(resumed, 3);
}

TEST_F(WriteChainTest, AwaitAllWaitsForEveryResultThenReportsTheFirstFailure) {
  // In time c fails first, after 5 ms, but a stands first in the list and is the one reported. By
  // then b, the slowest, must be done as well.
  const Pending a = Pending::start(write("a", 20ms, true));
  const Pending b = Pending::start(write("b", 40ms));
  const Pending c = Pending::start(write("c", 5ms, true));
  const std::vector<Pending> list{a, b, c};
  const Pending all = Pending::start([&list]() -> QCoro::Task<> { co_await awaitAll(list); });
  EXPECT_TRUE(failsWith(all, "a failed"));
  EXPECT_TRUE(b.isDone() && c.isDone());
  EXPECT_NO_THROW(tests::runToEnd(awaitAll(std::vector<Pending>{})));
  EXPECT_TRUE(Pending::completed().isDone());
}

}  // namespace
}  // namespace voma
