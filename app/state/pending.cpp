#include "state/pending.h"

namespace voma {

Pending Pending::completed() {
  Pending pending;
  pending.state_->done = true;
  return pending;
}

Pending Pending::start(std::function<QCoro::Task<>()> work) {
  Pending pending;
  drive(pending.state_, std::move(work));  // runs on by itself until the work ends
  return pending;
}

QCoro::Task<> Pending::drive(std::shared_ptr<State> state, std::function<QCoro::Task<>()> work) {
  try {
    co_await work();
  } catch (...) {
    state->error = std::current_exception();
  }
  state->done = true;
  // Waiters may add new waiters or drop this result while resuming.
  const auto waiters = std::exchange(state->waiters, {});
  for (const auto waiter : waiters) waiter.resume();
}

QCoro::Task<> Pending::settled() const {
  try {
    co_await *this;
  } catch (...) {
  }
}

QCoro::Task<> awaitAll(std::vector<Pending> pending) {
  std::exception_ptr first;
  for (const Pending& each : pending) {
    try {
      co_await each;
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace voma
