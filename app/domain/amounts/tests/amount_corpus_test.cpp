#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "domain/amounts/tests/amount_invariants.h"
#include "domain/tests/thread_cpu_time.h"

namespace voma {
namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replays the stored nasty inputs (deep parentheses, very long texts, huge
// numbers, mixed scripts and digits, broken UTF-8) through every amount rule.
TEST(AmountCorpusTest, NastyInputsKeepEveryRule) {
  const std::filesystem::path corpus = std::filesystem::path(VOMA_DOMAIN_FUZZ_CORPUS) / "amount";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string text = readFile(entry.path());
    const auto start = tests::threadCpuTime();
    EXPECT_EQ(amount_invariants::checkAll(text), "") << entry.path().filename();
    const auto spent = tests::threadCpuTime() - start;
    EXPECT_LT(spent, std::chrono::seconds(5)) << entry.path().filename();
    ++replayed;
  }
  EXPECT_GT(replayed, 0) << "no corpus at " << corpus;
}

}  // namespace
}  // namespace voma
