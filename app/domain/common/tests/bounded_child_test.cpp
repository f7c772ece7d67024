// The bounded child the hostile-input tests read in: work that stays within its
// memory and processor time passes, and work that takes more, loops or answers
// wrong fails, so those tests cannot pass only because the bound never bit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "domain/tests/bounded_child.h"

namespace voma {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMemory = std::size_t{64} << 20;

// Touches every page, so that the memory is really taken.
bool takes(std::size_t bytes) {
  const std::unique_ptr<char[]> block(new char[bytes]);
  std::memset(block.get(), 1, bytes);
  return block[bytes - 1] == 1;
}

TEST(BoundedChild, WorkWithinItsBoundsPassesAndWorkBeyondThemFails) {
  struct Row {
    const char* what;
    std::function<bool()> work;
    bool passes;
    const char* why;  // part of the failure's message; empty: not checked
  };
  const Row rows[] = {
      {"half its memory", [] { return takes(kMemory / 2); }, true, ""},
      // A sanitizer may end the child itself rather than throw: only the failure counts.
      {"ten times its memory", [] { return takes(kMemory * 10 + tests::kSanitizerSlack); }, false, ""},
      {"a loop that never ends",
       []() -> bool {
         for (volatile unsigned long spin = 0;; spin = spin + 1) {
         }
       },
       false, "processor time"},
      {"a wrong answer", [] { return false; }, false, "wrong result"},
      {"an exception", []() -> bool { throw std::runtime_error("broken"); }, false, "threw"},
  };
  for (const Row& row : rows) {
    const testing::AssertionResult result = tests::runsWithin(kMemory, 1s, row.work);
    EXPECT_EQ(static_cast<bool>(result), row.passes) << row.what << ": " << result.message();
    EXPECT_NE(std::string(result.message()).find(row.why), std::string::npos) << row.what << ": " << result.message();
  }
}

}  // namespace
}  // namespace voma
