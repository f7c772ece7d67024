/*
 * Sums incomes and expenses apart while adding the sizes of both into one guard, and gives the
 * flow up for good once those sizes pass the signed 64-bit limit.
 */
#include "features/ledger/flow_tally.h"

#include <limits>

namespace voma {
namespace {

constexpr std::uint64_t kLimit = std::numeric_limits<std::int64_t>::max();

std::uint64_t sizeOf(std::int64_t cents) {
  // Subtracting unsigned gives even the lowest 64-bit value its size, where negating it signed
  // would overflow.
  return cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
}

}  // namespace

bool FlowTally::addSize(std::uint64_t size) {
  // size_ never exceeds kLimit, so the subtraction cannot wrap.
  if (!within_ || size > kLimit - size_) {
    within_ = false;
    return false;
  }
  size_ += size;
  return true;
}

void FlowTally::add(TxType type, std::int64_t baseCents) {
  if (type != TxType::income && type != TxType::expense) return;
  if (!addSize(sizeOf(baseCents))) return;
  (type == TxType::income ? income_ : expense_) += baseCents;
}

FlowTally& FlowTally::operator+=(const FlowTally& other) {
  if (!other.within_ || !addSize(other.size_)) {
    within_ = false;
    return *this;
  }
  income_ += other.income_;
  expense_ += other.expense_;
  return *this;
}

std::optional<LedgerFlow> FlowTally::flow() const {
  if (!within_) return std::nullopt;
  return LedgerFlow{income_, expense_};
}

FlowTally tallyOf(const std::vector<const Tx*>& txs) {
  FlowTally tally;
  for (const Tx* tx : txs) tally.add(*tx);
  return tally;
}

}  // namespace voma
