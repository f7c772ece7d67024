#include "features/ledger/newest_first.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>

namespace voma {
namespace {

constexpr int kDigitBits = 8;
constexpr int kDigits = 64 / kDigitBits;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;

// Ascending keys are descending times, earlier times before 1970 included.
std::uint64_t newestFirstKey(TimePoint at) {
  const auto ticks = static_cast<std::uint64_t>(at.time_since_epoch().count());
  return ~(ticks ^ (std::uint64_t{1} << 63));
}

std::size_t digitOf(const DatedTx& dated, int digit) {
  return (newestFirstKey(dated.first) >> (digit * kDigitBits)) & (kBuckets - 1);
}

}  // namespace

// A least-significant-digit radix sort, which keeps the order of equal keys. A
// digit all entries share (the high ones, for a book spanning a few years) takes
// no pass.
void sortNewestFirst(std::vector<DatedTx>& dated, std::vector<DatedTx>& spare) {
  std::array<std::array<std::size_t, kBuckets>, kDigits> counts{};
  for (const DatedTx& entry : dated) {
    for (int digit = 0; digit < kDigits; ++digit) ++counts[digit][digitOf(entry, digit)];
  }
  spare.resize(dated.size());
  for (int digit = 0; digit < kDigits; ++digit) {
    auto& starts = counts[digit];
    if (std::find(starts.begin(), starts.end(), dated.size()) != starts.end()) continue;
    std::exclusive_scan(starts.begin(), starts.end(), starts.begin(), std::size_t{0});
    for (const DatedTx& entry : dated) spare[starts[digitOf(entry, digit)]++] = entry;
    dated.swap(spare);
  }
}

}  // namespace voma
