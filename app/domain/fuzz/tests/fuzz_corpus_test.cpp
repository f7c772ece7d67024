#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "domain/fuzz/harnesses.h"
#include "domain/tests/thread_cpu_time.h"

namespace voma::fuzz {
namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replays every stored input, the crash inputs fuzzing found among them, through
// its reader family's harness: a harness aborts on a broken invariant, and the
// sanitizer build catches what the readers would do to memory.
TEST(FuzzCorpusTest, EveryStoredInputPassesItsHarness) {
  for (const Harness& harness : harnesses()) {
    const std::filesystem::path corpus = std::filesystem::path(VOMA_DOMAIN_FUZZ_CORPUS) / harness.name;
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
      const std::string input = readFile(entry.path());
      const auto start = tests::threadCpuTime();
      harness.run(input);
      EXPECT_LT(tests::threadCpuTime() - start, std::chrono::seconds(5))
          << harness.name << "/" << entry.path().filename().string();
      ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no corpus at " << corpus;
  }
}

}  // namespace
}  // namespace voma::fuzz
