#pragma once
// Hostile inputs are read in a forked child whose address space and processor
// time are capped: a reader that regresses into copying or looping fails its test
// instead of taking the machine (and every other test running beside it) down
// with it. The memory cap is on top of what the process has mapped already, so it
// is the work's own allowance. The child reports through its exit status only.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <new>
#include <string>

namespace voma::tests {

// Under AddressSanitizer freed blocks wait in a quarantine of 256 MiB before their
// address space is reused, so the same work maps that much more.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::size_t kSanitizerSlack = std::size_t{512} << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr std::size_t kSanitizerSlack = std::size_t{512} << 20;
#else
inline constexpr std::size_t kSanitizerSlack = 0;
#endif
#else
inline constexpr std::size_t kSanitizerSlack = 0;
#endif

namespace bounded_detail {

// Exit statuses of the child, clear of the 1 a sanitizer's report ends with.
enum Exit : int { kDone = 0, kWrong = 10, kOutOfMemory = 11, kLimitsNotSet = 12, kThrew = 13 };

// The child runs alone, but a lock another thread of the parent held at the fork
// stays held in it: a child stuck on one is ended by the clock after this many
// times its processor time.
inline constexpr unsigned kWallClockFactor = 4;

inline std::size_t mappedBytes() {
  std::size_t pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

[[noreturn]] inline void runChild(std::size_t memory, std::chrono::seconds time, const std::function<bool()>& work) {
  const rlim_t space = mappedBytes() + memory + kSanitizerSlack;
  const rlimit spaceLimit{space, space};
  const auto seconds = static_cast<rlim_t>(time.count());
  const rlimit cpuLimit{seconds, seconds + 1};  // SIGXCPU at the soft limit, SIGKILL at the hard one
  if (setrlimit(RLIMIT_AS, &spaceLimit) != 0 || setrlimit(RLIMIT_CPU, &cpuLimit) != 0) _exit(kLimitsNotSet);
  alarm(static_cast<unsigned>(time.count()) * kWallClockFactor);
  int code = kWrong;
  try {
    code = work() ? kDone : kWrong;
  } catch (const std::bad_alloc&) {
    code = kOutOfMemory;
  } catch (...) {
    code = kThrew;
  }
  _exit(code);  // no exit handlers, no leak check of the parent's copied heap
}

inline std::string whyNot(int status, std::size_t memory, std::chrono::seconds time) {
  if (WIFSIGNALED(status)) {
    switch (WTERMSIG(status)) {
      case SIGXCPU:
      case SIGKILL: return "needed more than " + std::to_string(time.count()) + " s of processor time";
      case SIGALRM: return "still running after " + std::to_string(time.count() * kWallClockFactor) + " s";
      default: return "killed by signal " + std::to_string(WTERMSIG(status));
    }
  }
  switch (WEXITSTATUS(status)) {
    case kWrong: return "wrong result";
    case kOutOfMemory: return "needed more than " + std::to_string(memory >> 20) + " MiB";
    case kLimitsNotSet: return "limits not set";
    case kThrew: return "threw";
    // A sanitizer ends the child itself when an allocation fails.
    default: return "failed with exit status " + std::to_string(WEXITSTATUS(status)) + " (out of memory?)";
  }
}

}  // namespace bounded_detail

// Success when work returns true within memory bytes more than the test holds and
// time of processor time. Work must not use gtest's assertions nor need the
// parent's other threads: it runs alone in the child.
inline testing::AssertionResult runsWithin(std::size_t memory, std::chrono::seconds time,
                                           const std::function<bool()>& work) {
  std::fflush(nullptr);  // the child would print the parent's buffered output again
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return testing::AssertionFailure() << "fork failed";
  if (child == 0) bounded_detail::runChild(memory, time, work);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return testing::AssertionFailure() << "waitpid failed";
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  const std::string after = " after " + std::to_string(took.count()) + " ms";
  if (WIFEXITED(status) && WEXITSTATUS(status) == bounded_detail::kDone) {
    return testing::AssertionSuccess() << "done" << after;
  }
  return testing::AssertionFailure() << bounded_detail::whyNot(status, memory, time) << after;
}

}  // namespace voma::tests
