// The end of a run waits for the work on our pools, work one pool hands to another
// included, and joins their threads, so that no worker of ours is left running
// while the process exits.
#include <gtest/gtest.h>

#include <QDir>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <memory>
#include <semaphore>
#include <thread>

#include "domain/common/one_thread_pool.h"
#include "domain/common/worker_pool.h"

namespace voma {
namespace {

using namespace std::chrono_literals;

qsizetype threadsOfThisProcess() {
  return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

TEST(WorkerPoolFinish, WaitsForHandedOnWorkAndJoinsEveryPoolsThreads) {
  auto writer = std::make_unique<OneThreadPool>();
  WorkerPool readers;
  readers.setMaxThreadCount(3);
  const qsizetype before = threadsOfThisProcess();
  std::atomic<int> done{0};
  for (int i = 0; i < 3; ++i) {
    readers.start([&] {
      std::this_thread::sleep_for(30ms);
      // A reader hands its result on: that work must end too.
      writer->start([&] {
        std::this_thread::sleep_for(30ms);
        QThreadPool::globalInstance()->start([&] { ++done; });
      });
    });
  }
  ASSERT_TRUE(finishWorkerPools());
  EXPECT_EQ(done.load(), 3) << "the work handed on ran to its end";
  EXPECT_EQ(readers.activeThreadCount(), 0);
  // Qt's threads are detached: one waited for may take a moment more to leave.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (threadsOfThisProcess() > before && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
  EXPECT_LE(threadsOfThisProcess(), before) << "the pools' threads were joined, idle ones too";
}

TEST(WorkerPoolFinish, SaysSoWhenTheWorkDoesNotEndInTime) {
  WorkerPool pool;
  std::binary_semaphore release{0};
  pool.start([&] { release.acquire(); });
  EXPECT_FALSE(finishWorkerPools(50ms));
  release.release();
  EXPECT_TRUE(finishWorkerPools());
}

}  // namespace
}  // namespace voma
