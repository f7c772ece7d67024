#pragma once
// The entries a ledger lists: those of the current book the member may see (and
// that touch the account, in an account's ledger), newest first. Each is a copy
// without its change history, which the ledger never reads; an entry unchanged
// since the previous scope is taken over from it rather than copied again, so that
// a change of one entry costs little more than a walk over the book.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "domain/records/tx.h"

namespace voma {

class AppState;
struct TxChange;

using LedgerScope = std::vector<std::shared_ptr<const Tx>>;

// The entries it takes over unchanged from `previous` are moved out of it; what
// remains there are the entries that left or changed, which rows may still point into.
LedgerScope ledgerScope(const AppState& state, const std::string& accountId, LedgerScope& previous);

// What one followed change did to the scope: the entry that left it and the one
// that entered it, either of them none; both for an entry edited in its place.
struct ScopeStep {
  const Tx* left = nullptr;
  const Tx* entered = nullptr;
};

// Brings a scope of the whole book `bookId` up to date with the changes that
// followed it, oldest first: a deleted or edited entry leaves its place, a posted
// or edited one the member sees takes its place in the order. The entries that
// left go to `gone`, as rows may still point into them. False when a change cannot
// be followed exactly (the entry is not where the scope has it, or an edited entry
// now shares its time with others, whose order by stored place the scope does not
// keep); the scope must then be built again. What each change did is added to `steps`.
bool followTxChanges(LedgerScope& scope, const std::vector<const TxChange*>& changes, const std::string& bookId,
                     const std::function<bool(const Tx&)>& sees, LedgerScope& gone, std::vector<ScopeStep>& steps);

}  // namespace voma
