#pragma once
// The CPU time the calling thread has spent. Bounds on how long one input may
// take use it rather than the wall clock, which a loaded machine stretches.
#include <chrono>
#include <ctime>

namespace voma::tests {

inline std::chrono::nanoseconds threadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace voma::tests
