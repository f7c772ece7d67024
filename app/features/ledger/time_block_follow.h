#pragma once
// Blocks by time follow the entries that left and entered the scope instead of
// being grouped again from every entry: an entry's block is the one of its period,
// as grouping finds it. Only for blocks made over the whole scope, in its order.
#include <string>
#include <unordered_set>
#include <vector>

#include "domain/ledger/ledger_grouping.h"
#include "features/ledger/ledger_scope.h"

namespace voma {

// The keys of the blocks whose entries changed go to `touched`; a block left
// without entries goes, one for a new period comes in its place. False when an
// entry that left is not in the block of its period: the blocks must then be made
// again.
bool followTimeBlocks(std::vector<LedgerBlock>& blocks, const std::vector<ScopeStep>& steps, LedgerGrain grain,
                      std::unordered_set<std::string>& touched);

}  // namespace voma
