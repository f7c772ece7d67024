#pragma once
// A pool of one thread, so that the work handed to it runs in the order it was
// handed over, and a coroutine step that runs one piece of work there.
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <utility>

#include "domain/common/worker_pool.h"

namespace voma {

struct OneThreadPool : WorkerPool {
  OneThreadPool() { setMaxThreadCount(1); }
};

// Runs `work` on the pool and resumes the caller once it has run; its failure is
// thrown here. The failure travels back as a value: a future would not hand it
// over whole.
template <class Work>
QCoro::Task<> runOnPool(QThreadPool& pool, Work work) {
  // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
  QFuture<std::exception_ptr> running = QtConcurrent::run(&pool, [work = std::move(work)]() mutable {
    try {
      work();
      return std::exception_ptr();
    } catch (...) {
      return std::current_exception();
    }
  });
  const std::exception_ptr failure = co_await running;
  if (failure) std::rethrow_exception(failure);
}

}  // namespace voma
