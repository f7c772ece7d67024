// The flows of a list's parts, tallied, add up to what flowOf gives over the whole
// list, or say that they cannot once a sum could have reached the 64-bit limit.
#include <gtest/gtest.h>
#include <limits>

#include "features/ledger/flow_tally.h"

namespace voma::tests {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

Tx entry(TxType type, std::int64_t baseCents) {
  Tx tx;
  tx.type = type;
  tx.baseCents = baseCents;
  return tx;
}

TEST(FlowTallyTest, PartsAddUpToTheFlowOfTheWholeOrSayTheyCannot) {
  struct Case {
    const char* what;
    std::vector<Tx> entries;
    bool tallied;
  };
  const std::vector<Case> cases{
      {"incomes, expenses and a transfer",
       {entry(TxType::income, 500), entry(TxType::expense, 120), entry(TxType::transfer, 9000),
        entry(TxType::expense, 80)},
       true},
      {"a negative amount", {entry(TxType::income, 500), entry(TxType::income, -200)}, true},
      {"sizes up to the limit", {entry(TxType::income, kMax - 10), entry(TxType::expense, 10)}, true},
      {"a large transfer beside", {entry(TxType::income, kMax), entry(TxType::transfer, kMax)}, true},
      {"sizes past the limit", {entry(TxType::income, kMax), entry(TxType::income, -kMax), entry(TxType::expense, 1)},
       false},
  };
  for (const Case& c : cases) {
    std::vector<const Tx*> all;
    for (const Tx& tx : c.entries) all.push_back(&tx);
    // Two parts, tallied each and added.
    const std::vector<const Tx*> front(all.begin(), all.begin() + 1);
    const std::vector<const Tx*> back(all.begin() + 1, all.end());
    FlowTally tally = tallyOf(back);
    tally += tallyOf(front);
    ASSERT_EQ(tally.flow().has_value(), c.tallied) << c.what;
    if (c.tallied) EXPECT_EQ(*tally.flow(), flowOf(all)) << c.what;
  }
}

}  // namespace
}  // namespace voma::tests
