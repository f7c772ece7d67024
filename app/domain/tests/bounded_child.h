#pragma once
// Hostile inputs are read in a forked child that may map only so much more memory
// than the test already holds and is killed after so many seconds: a reader that
// regresses into copying or looping fails its test instead of taking the machine
// (and every other test running beside it) down with it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <new>
#include <string>

namespace voma::test {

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

inline std::size_t mappedBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

enum Exit : int { kDone = 0, kWrong = 1, kOutOfMemory = 2, kThrew = 3 };

[[noreturn]] inline void runChild(std::size_t memory, std::chrono::seconds time, const std::function<bool()>& work) {
  const rlim_t limit = mappedBytes() + memory + kSanitizerSlack;
  const rlimit bound{limit, limit};
  if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(kThrew);
  alarm(static_cast<unsigned>(time.count()));  // SIGALRM ends the child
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

}  // namespace bounded_detail

// Success when work returns true within the bounds. Work must not use gtest's
// assertions: it runs in the child.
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
  if (WIFSIGNALED(status)) {
    if (WTERMSIG(status) == SIGALRM) return testing::AssertionFailure() << "took longer than " << time.count() << " s";
    return testing::AssertionFailure() << "killed by signal " << WTERMSIG(status) << after;
  }
  switch (WEXITSTATUS(status)) {
    case bounded_detail::kDone:
      return testing::AssertionSuccess() << "done" << after;
    case bounded_detail::kOutOfMemory:
      return testing::AssertionFailure() << "needed more than " << (memory >> 20) << " MiB" << after;
    case bounded_detail::kWrong:
      return testing::AssertionFailure() << "wrong result" << after;
    default:
      return testing::AssertionFailure() << "threw" << after;
  }
}

}  // namespace voma::test
