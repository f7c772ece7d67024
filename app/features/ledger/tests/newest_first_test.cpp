// The ledger's sort by time agrees with a stable comparison sort, newest first,
// over times before and after 1970, equal times and times far apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "features/ledger/newest_first.h"

namespace voma::tests {
namespace {

TEST(NewestFirst, OrdersAsAStableSortByDescendingTime) {
  std::mt19937_64 random(7);
  const std::vector<std::int64_t> spans{1, 3'600'000, 86'400'000LL * 365 * 3, 86'400'000LL * 365 * 500};
  for (const std::int64_t span : spans) {
    std::vector<Tx> txs(2'000);
    std::vector<DatedTx> dated;
    for (std::size_t at = 0; at < txs.size(); ++at) {
      // Around 1970, so that some times are before it; a span of 1 gives equal times.
      const std::int64_t ms = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(span)) - span / 2;
      dated.emplace_back(Clock::fromMillis(ms), &txs[at]);
    }
    std::vector<DatedTx> expected = dated;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const DatedTx& a, const DatedTx& b) { return a.first > b.first; });
    std::vector<DatedTx> spare;
    sortNewestFirst(dated, spare);
    EXPECT_EQ(dated, expected) << "span " << span;
  }
}

TEST(NewestFirst, KeepsTheExtremesInOrder) {
  Tx a, b, c, d;
  std::vector<DatedTx> dated{{TimePoint::min(), &a}, {TimePoint{}, &b}, {TimePoint::max(), &c}, {TimePoint{}, &d}};
  std::vector<DatedTx> spare;
  sortNewestFirst(dated, spare);
  EXPECT_EQ(dated, (std::vector<DatedTx>{{TimePoint::max(), &c}, {TimePoint{}, &b}, {TimePoint{}, &d}, {TimePoint::min(), &a}}));
}

}  // namespace
}  // namespace voma::tests
