#pragma once
// A one-shot signal that coroutines can wait for: every waiter resumes once
// `complete` is called; a waiter that comes later does not wait at all.
#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

namespace voma {

class Completer {
 public:
  bool isDone() const { return state_->done; }

  void complete() {
    if (state_->done) return;
    state_->done = true;
    // A resumed waiter may drop the last other handle to this completer.
    const std::shared_ptr<State> keep = state_;
    for (const auto waiter : std::exchange(keep->waiters, {})) waiter.resume();
  }

  auto operator co_await() const {
    struct Awaiter {
      std::shared_ptr<State> state;
      bool await_ready() const noexcept { return state->done; }
      void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
      void await_resume() const noexcept {}
    };
    return Awaiter{state_};
  }

 private:
  struct State {
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace voma
