// A container let go in turns is let go whole, a part at each turn of the event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "domain/sync/release_in_turns.h"
#include "domain/tests/run_task.h"

namespace voma {
namespace {

// Runs the event loop until done, for five seconds at most.
void runEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 5000) QCoreApplication::processEvents();
}

// What earlier tests let go in turns is let go first.
void waitForReleases() {
  runEventsUntil([] { return release_turns::waiting().empty(); });
}

// Every item holds the token: its use count tells how many are still held.
template <class Container, class Fill>
void expectReleasedInTurns(const char* kind, Fill fill) {
  constexpr int kItems = 5000;
  waitForReleases();
  auto token = std::make_shared<int>(0);
  auto big = std::make_shared<Container>();
  for (int i = 0; i < kItems; ++i) fill(*big, i, token);
  releaseInTurns(std::move(big));
  EXPECT_GT(token.use_count() - 1, 0) << kind << ": not all in one turn";
  EXPECT_LT(token.use_count() - 1, kItems) << kind << ": a first part at once";
  runEventsUntil([&] { return token.use_count() == 1; });
  EXPECT_EQ(token.use_count(), 1) << kind << ": all of it in the end";
}

TEST(ReleaseInTurns, LetsGoOfListsAndMapsWholeAPartATurn) {
  test::ensureQtApp();
  using Token = std::shared_ptr<int>;
  expectReleasedInTurns<std::vector<Token>>("a list", [](auto& c, int, const Token& t) { c.push_back(t); });
  expectReleasedInTurns<std::map<int, Token>>("an ordered map", [](auto& c, int i, const Token& t) { c.emplace(i, t); });
  expectReleasedInTurns<std::unordered_map<int, Token>>("a hash map",
                                                        [](auto& c, int i, const Token& t) { c.emplace(i, t); });
}

TEST(ReleaseInTurns, ContainersLetGoTogetherTakeTurnsOneSliceATurnInAll) {
  test::ensureQtApp();
  constexpr int kItems = 5000;
  waitForReleases();
  auto token = std::make_shared<int>(0);
  for (int container = 0; container < 3; ++container) {
    auto big = std::make_shared<std::vector<std::shared_ptr<int>>>(kItems, token);
    releaseInTurns(std::move(big));
  }
  EXPECT_EQ(token.use_count() - 1, 3 * kItems - 1024) << "one first slice, not one for each";
  waitForReleases();
  EXPECT_EQ(token.use_count(), 1) << "all of them in the end";
}

// Counts the items let go off the UI thread.
struct ThreadNoted {
  std::shared_ptr<std::atomic<int>> offUiThread;
  ~ThreadNoted() {
    if (offUiThread && QThread::currentThread() != QCoreApplication::instance()->thread()) ++*offUiThread;
  }
};

TEST(ReleaseInTurns, ASharedListIsLetGoOnTheUiThreadWhenAWorkerDropsTheLastShare) {
  test::ensureQtApp();
  constexpr int kItems = 5000;
  auto offUiThread = std::make_shared<std::atomic<int>>(0);
  std::vector<ThreadNoted> built(kItems);
  for (ThreadNoted& item : built) item.offUiThread = offUiThread;
  std::shared_ptr<const std::vector<ThreadNoted>> shared = sharedReleasedInTurns(std::move(built));
  QThreadPool::globalInstance()->start([worker = shared]() mutable {
    QThread::msleep(20);
    worker.reset();
  });
  shared.reset();
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_EQ(offUiThread.use_count(), kItems + 1) << "nothing let go before the UI thread's turn";
  runEventsUntil([&] { return offUiThread.use_count() == 1; });
  EXPECT_EQ(offUiThread.use_count(), 1) << "all of it in the end";
  EXPECT_EQ(offUiThread->load(), 0);
}

}  // namespace
}  // namespace voma
