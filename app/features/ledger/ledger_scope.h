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

#include "domain/ledger/ledger_grouping.h"
#include "domain/records/tx.h"

namespace voma {

class AppState;
struct TxChange;

// An entry of the scope with the facts a rebuild reads of every entry (its time
// and its base-currency flow) kept beside it: the entries lie scattered in memory,
// and reaching into each of them for these took most of a rebuild's time.
struct ScopedTx {
  ScopedTx(std::shared_ptr<const Tx> entry)  // NOLINT: a scope is made of entries
      : tx(std::move(entry)),
        at(tx ? tx->happenedAt : TimePoint{}),
        type(tx ? tx->type : TxType::expense),
        baseCents(tx ? tx->baseCents : 0) {}

  const Tx* get() const { return tx.get(); }
  const Tx* operator->() const { return tx.get(); }
  const Tx& operator*() const { return *tx; }
  explicit operator bool() const { return tx != nullptr; }

  std::shared_ptr<const Tx> tx;
  TimePoint at;
  TxType type;
  std::int64_t baseCents;
};

using LedgerScope = std::vector<ScopedTx>;

// The working lists a scope is built in, kept between builds with their room: a
// list of every entry in fresh memory costs a page fault for every page of it,
// which on a virtual machine took as long as the rest of the build.
struct ScopeRoom {
  std::vector<DatedTx> listed;
  std::vector<DatedTx> sorting;
  LedgerScope scope;  // a scope let go, whose room the next one takes
};

// The entries it takes over unchanged from `previous` are moved out of it; what
// remains there are the entries that left or changed, which rows may still point into.
LedgerScope ledgerScope(const AppState& state, const std::string& accountId, LedgerScope& previous, ScopeRoom& room);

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
