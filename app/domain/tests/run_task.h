#pragma once
// Runs a coroutine to its end from a test, on a nested event loop, and hands back
// its result or rethrows its error.
#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace voma::test {

inline void ensureQtApp() {
  static int argc = 1;
  static char name[] = "voma_domain_tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

template <class T>
T runTask(QCoro::Task<T> task) {
  ensureQtApp();
  std::exception_ptr error;
  if constexpr (std::is_void_v<T>) {
    auto body = [&]() -> QCoro::Task<bool> {
      try {
        co_await std::move(task);
      } catch (...) {
        error = std::current_exception();
      }
      co_return true;
    };
    QCoro::waitFor(body());
    if (error) std::rethrow_exception(error);
  } else {
    std::optional<T> result;
    auto body = [&]() -> QCoro::Task<bool> {
      try {
        result.emplace(co_await std::move(task));
      } catch (...) {
        error = std::current_exception();
      }
      co_return true;
    };
    QCoro::waitFor(body());
    if (error) std::rethrow_exception(error);
    return std::move(*result);
  }
}

}  // namespace voma::test
