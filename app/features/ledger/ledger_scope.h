#pragma once
// The entries a ledger lists: those of the current book the member may see (and
// that touch the account, in an account's ledger), newest first. Each is a copy
// without its change history, which the ledger never reads; an entry unchanged
// since the previous scope is shared with it rather than copied again, so that a
// change of one entry costs little more than a walk over the book.
#include <memory>
#include <string>
#include <vector>

#include "domain/records/tx.h"

namespace voma {

class AppState;

using LedgerScope = std::vector<std::shared_ptr<const Tx>>;

LedgerScope ledgerScope(const AppState& state, const std::string& accountId, const LedgerScope& previous);

}  // namespace voma
