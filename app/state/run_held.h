#pragma once
// Runs an action inside a hold: begin() before it, end() once it has finished and
// before its result or error reaches the caller. When the owner is gone by then,
// end() is skipped and the caller gets OwnerGone.
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "domain/common/lifetime.h"

namespace voma {

template <class T>
QCoro::Task<T> runHeld(LifeWatch alive, std::function<void()> begin, std::function<void()> end,
                       std::function<QCoro::Task<T>()> action) {
  begin();
  std::exception_ptr error;
  if constexpr (std::is_void_v<T>) {
    try {
      co_await action();
    } catch (...) {
      error = std::current_exception();
    }
    alive.check();
    end();
    if (error) std::rethrow_exception(error);
  } else {
    std::optional<T> result;
    try {
      result.emplace(co_await action());
    } catch (...) {
      error = std::current_exception();
    }
    alive.check();
    end();
    if (error) std::rethrow_exception(error);
    co_return std::move(*result);
  }
}

}  // namespace voma
