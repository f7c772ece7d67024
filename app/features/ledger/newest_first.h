#pragma once
// Orders a book's entries newest first by their times alone, in a few linear
// passes: every rebuild of the ledger list sorts every entry of the book, and a
// comparison sort spent a large part of the rebuild on it.
#include <utility>
#include <vector>

#include "domain/common/clock.h"
#include "domain/records/tx.h"

namespace voma {

using DatedTx = std::pair<TimePoint, const Tx*>;

// Entries at the same time keep the order they came in.
void sortNewestFirst(std::vector<DatedTx>& dated);

}  // namespace voma
