#pragma once
// How long one piece of work takes, in milliseconds of the steady clock.
#include <chrono>
#include <functional>

namespace voma::bench {

inline double millisOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace voma::bench
