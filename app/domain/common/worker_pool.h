#pragma once
// A thread pool of ours that the end of a run can find: every one alive is listed,
// so that a program can wait for their work and let their threads go before it
// returns from main. A thread still running while the process exits meets the
// exit's teardown (and the leak checker's stop of every thread) half-way.
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace voma {

namespace detail {

struct WorkerPoolList {
  std::mutex mutex;
  std::vector<QThreadPool*> pools;
};

// One list per program, whichever library makes the pool.
inline WorkerPoolList& workerPoolList() {
  // Never destroyed: pools made in static storage leave it after main returns.
  static auto* list = new WorkerPoolList;
  return *list;
}

}  // namespace detail

struct WorkerPool : QThreadPool {
  WorkerPool() {
    detail::WorkerPoolList& list = detail::workerPoolList();
    const std::lock_guard lock(list.mutex);
    list.pools.push_back(this);
  }
  ~WorkerPool() override {
    detail::WorkerPoolList& list = detail::workerPoolList();
    const std::lock_guard lock(list.mutex);
    list.pools.erase(std::remove(list.pools.begin(), list.pools.end(), this), list.pools.end());
  }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
};

// Waits until the global pool and every worker pool have no work left, and joins
// their threads (a pool's wait also ends its idle threads). Work on one pool may
// hand work to another, even to one already waited for, so rounds repeat until one
// begins with every pool idle: nothing is left then to hand work on, and that
// round's waits only join the idle threads. False when the work did not end
// within `limit`.
inline bool finishWorkerPools(std::chrono::milliseconds limit = std::chrono::minutes(2)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::vector<QThreadPool*> pools{QThreadPool::globalInstance()};
    {
      detail::WorkerPoolList& list = detail::workerPoolList();
      const std::lock_guard lock(list.mutex);
      pools.insert(pools.end(), list.pools.begin(), list.pools.end());
    }
    const bool idle = std::all_of(pools.begin(), pools.end(), [](QThreadPool* pool) { return pool->activeThreadCount() == 0; });
    for (QThreadPool* pool : pools) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !pool->waitForDone(int(left.count()))) return false;
    }
    if (idle) return true;
  }
}

}  // namespace voma
