#pragma once
// Runs a piece of work in a forked child whose address space and processor
// time are capped, so that a reader that grows without end fails its test
// instead of taking the machine. The cap is on top of what the process has
// mapped already (a sanitizer's shadow memory included), so it is the work's
// own allowance. The child reports through its exit status only.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <csignal>
#include <functional>
#include <new>
#include <string>

namespace voma::tests {

struct BoundedOutcome {
  bool finished = false;  // the work ran to its end and said yes
  std::string how;        // otherwise, why not
  std::chrono::milliseconds elapsed{0};
};

// Exit statuses of the child, clear of the 1 a sanitizer's report ends with.
inline constexpr int kWrongResult = 10;
inline constexpr int kOutOfMemory = 11;
inline constexpr int kLimitsNotSet = 12;
inline constexpr int kThrew = 13;

inline std::size_t mappedBytes() {
  std::size_t pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// `work` answers whether its result was right; it runs alone in the child, so
// it must not need the parent's other threads.
inline BoundedOutcome runBounded(const std::function<bool()>& work, std::size_t allowanceBytes,
                                 std::chrono::seconds cpuLimit) {
  const auto start = std::chrono::steady_clock::now();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return {false, "fork failed", {}};
  if (child == 0) {
    const rlim_t space = mappedBytes() + allowanceBytes;
    const rlimit spaceLimit{space, space};
    const rlimit cpu{static_cast<rlim_t>(cpuLimit.count()), static_cast<rlim_t>(cpuLimit.count()) + 1};
    if (setrlimit(RLIMIT_AS, &spaceLimit) != 0 || setrlimit(RLIMIT_CPU, &cpu) != 0) _exit(kLimitsNotSet);
    try {
      _exit(work() ? 0 : kWrongResult);
    } catch (const std::bad_alloc&) {
      _exit(kOutOfMemory);
    } catch (...) {
      _exit(kThrew);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  BoundedOutcome outcome;
  outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  if (WIFEXITED(status)) {
    switch (WEXITSTATUS(status)) {
      case 0: outcome.finished = true; break;
      case kWrongResult: outcome.how = "wrong result"; break;
      case kOutOfMemory: outcome.how = "out of its memory allowance"; break;
      case kLimitsNotSet: outcome.how = "limits not set"; break;
      case kThrew: outcome.how = "threw"; break;
      // A sanitizer ends the child itself when an allocation fails.
      default: outcome.how = "failed with exit status " + std::to_string(WEXITSTATUS(status)) + " (out of memory?)";
    }
  } else if (WIFSIGNALED(status)) {
    outcome.how = WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL ? "out of its processor time"
                                                                                : "killed by signal " + std::to_string(WTERMSIG(status));
  }
  return outcome;
}

}  // namespace voma::tests
