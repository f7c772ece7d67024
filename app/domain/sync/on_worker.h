#pragma once
// Work run on the global thread pool and awaited from the UI thread. The worker
// owns what the work captured, so a caller dropped meanwhile leaves it nothing
// dangling; a failure comes back as the very exception the worker threw.
#include <QCoro/QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>

namespace voma {

template <class T>
struct WorkerOutcome {
  std::optional<T> value;
  std::exception_ptr error;
};

template <class T, class Work>
QCoro::Task<T> onWorker(Work work) {
  // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
  QFuture<std::shared_ptr<WorkerOutcome<T>>> worker = QtConcurrent::run([work = std::move(work)]() mutable {
    auto outcome = std::make_shared<WorkerOutcome<T>>();
    try {
      outcome->value.emplace(work());
    } catch (...) {
      outcome->error = std::current_exception();
    }
    return outcome;
  });
  const std::shared_ptr<WorkerOutcome<T>> outcome = co_await worker;
  if (outcome->error) std::rethrow_exception(outcome->error);
  co_return std::move(*outcome->value);
}

// Freeing a large book's hundred thousand texts takes longer than a frame: they
// are let go on a worker.
template <class T>
void releaseOnWorker(std::shared_ptr<T> big) {
  QThreadPool::globalInstance()->start([big = std::move(big)]() mutable { big.reset(); });
}

}  // namespace voma
