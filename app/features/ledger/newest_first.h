#pragma once
// Orders a book's entries newest first by their times alone, in a few linear
// passes: every rebuild of the ledger list sorts every entry of the book, and a
// comparison sort spent a large part of the rebuild on it.
#include <vector>

#include "domain/ledger/ledger_grouping.h"

namespace voma {

// Entries at the same time keep the order they came in. `spare` is working room of
// the same size, kept by the caller so that a sort takes no fresh memory.
void sortNewestFirst(std::vector<DatedTx>& dated, std::vector<DatedTx>& spare);

}  // namespace voma
