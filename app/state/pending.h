#pragma once
// A shared result of asynchronous work that any number of coroutines may await,
// before or after the work has finished. Awaiting rethrows the work's failure.
#include <QCoro/QCoroTask>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace voma {

class Pending {
 public:
  // A result that has already completed successfully.
  static Pending completed();
  // Starts work at once and completes with it.
  static Pending start(std::function<QCoro::Task<>()> work);

  bool isDone() const { return state_->done; }
  bool failed() const { return state_->error != nullptr; }

  // Completes with the work; rethrows its failure.
  auto operator co_await() const {
    struct Awaiter {
      std::shared_ptr<State> state;
      bool await_ready() const noexcept { return state->done; }
      void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
      void await_resume() const {
        if (state->error) std::rethrow_exception(state->error);
      }
    };
    return Awaiter{state_};
  }

  // Completes with the work, whether it succeeded or failed.
  QCoro::Task<> settled() const;

 private:
  struct State {
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
  };
  static QCoro::Task<> drive(std::shared_ptr<State> state, std::function<QCoro::Task<>()> work);

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Waits for every result; then rethrows the first failure among them, if any.
QCoro::Task<> awaitAll(std::vector<Pending> pending);

}  // namespace voma
