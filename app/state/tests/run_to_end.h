#pragma once
// Test helper: runs a coroutine to its end on a nested event loop and rethrows its
// failure (QCoro::waitFor would wait forever on a failing coroutine).
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>

namespace voma::tests {

template <class Awaitable>
void runToEnd(Awaitable&& awaitable) {
  std::exception_ptr error;
  auto body = [&]() -> QCoro::Task<> {
    try {
      co_await std::forward<Awaitable>(awaitable);
    } catch (...) {
      error = std::current_exception();
    }
  };
  QCoro::waitFor(body());
  if (error) std::rethrow_exception(error);
}

// Runs a task to its end and gives its result.
template <class T>
T resultOf(QCoro::Task<T> task) {
  std::optional<T> result;
  runToEnd([&]() -> QCoro::Task<> { result.emplace(co_await std::move(task)); }());
  return std::move(*result);
}

}  // namespace voma::tests
