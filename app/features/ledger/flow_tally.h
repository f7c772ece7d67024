#pragma once
// The base-currency flow of a list of entries, kept so that the flows of its parts
// add up to the flow of the whole. flowOf stops a sum at the 64-bit limit, which
// makes its answer depend on the order of the amounts once a sum reaches it; while
// the amounts' sizes together stay within the limit no sum can reach it, and the
// tally's flow is exactly flowOf's over the same entries in any order.
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/ledger/ledger_sums.h"
#include "domain/records/tx.h"

namespace voma {

class FlowTally {
 public:
  void add(const Tx& tx) { add(tx.type, tx.baseCents); }
  void add(TxType type, std::int64_t baseCents);
  FlowTally& operator+=(const FlowTally& other);
  // None once the sizes could have taken a sum to the limit.
  std::optional<LedgerFlow> flow() const;

 private:
  bool addSize(std::uint64_t size);

  std::int64_t income_ = 0;
  std::int64_t expense_ = 0;
  std::uint64_t size_ = 0;  // the incomes' and expenses' amounts without their signs
  bool within_ = true;
};

FlowTally tallyOf(const std::vector<const Tx*>& txs);

}  // namespace voma
