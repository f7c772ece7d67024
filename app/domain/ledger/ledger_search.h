#pragma once
// The lines an entry is searched in: its facts (category, account titles, member,
// plain amount) alone, or each non-blank note line followed by the facts, so that
// every word of a query must be found in the facts or in one note line with them.
#include <cstdint>
#include <string>
#include <vector>

#include "domain/ledger/ledger_facts.h"
#include "domain/records/tx.h"

namespace voma {

std::vector<std::string> searchLinesOf(const Tx& tx, const LedgerFacts& facts);

// The amount as searched: no group separators, "." before the decimals; eight-
// decimal currencies keep between two and all of their decimals.
std::string plainAmountText(std::int64_t units, int decimals);

}  // namespace voma
