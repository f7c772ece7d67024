#pragma once
// Test helper: runs a coroutine to its end on a nested event loop and rethrows its
// failure (QCoro::waitFor would wait forever on a failing coroutine).
#include <QCoro/QCoroTask>
#include <exception>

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

// The same for a coroutine with an answer: gives it.
template <class T>
T answerOf(QCoro::Task<T> task) {
  T answer{};
  runToEnd([&]() -> QCoro::Task<> { answer = co_await std::move(task); }());
  return answer;
}

}  // namespace voma::tests
