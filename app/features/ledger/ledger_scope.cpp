#include "features/ledger/ledger_scope.h"

#include <algorithm>
#include <utility>

#include "features/ledger/newest_first.h"
#include "state/app_state.h"
#include "state/figures/figure_walk.h"
#include "state/members/book_members.h"

namespace voma {
namespace {

Tx withoutHistory(const Tx& tx) {
  Tx copy;
  copy.id = tx.id;
  copy.bookId = tx.bookId;
  copy.type = tx.type;
  copy.amountCents = tx.amountCents;
  copy.currency = tx.currency;
  copy.baseCents = tx.baseCents;
  copy.baseRate = tx.baseRate;
  copy.baseCurrency = tx.baseCurrency;
  copy.baseEstimatedAt = tx.baseEstimatedAt;
  copy.accountId = tx.accountId;
  copy.toAccountId = tx.toAccountId;
  copy.toAmountCents = tx.toAmountCents;
  copy.categoryId = tx.categoryId;
  copy.memberId = tx.memberId;
  copy.happenedAt = tx.happenedAt;
  copy.note = tx.note;
  copy.hiddenCounterparty = tx.hiddenCounterparty;
  copy.docId = tx.docId;
  copy.files = tx.files;
  copy.at = tx.at;
  return copy;
}

// Numbers before texts, which cost a call each to compare; the id is left to the caller.
bool sameListedBesidesId(const Tx& copy, const Tx& tx) {
  return copy.happenedAt == tx.happenedAt && copy.at == tx.at && copy.amountCents == tx.amountCents &&
         copy.baseCents == tx.baseCents && copy.type == tx.type && copy.hiddenCounterparty == tx.hiddenCounterparty &&
         copy.toAmountCents == tx.toAmountCents && copy.baseRate == tx.baseRate &&
         copy.baseEstimatedAt == tx.baseEstimatedAt && copy.accountId == tx.accountId &&
         copy.categoryId == tx.categoryId && copy.note == tx.note && copy.memberId == tx.memberId &&
         copy.currency == tx.currency && copy.toAccountId == tx.toAccountId &&
         copy.baseCurrency == tx.baseCurrency && copy.docId == tx.docId && copy.files == tx.files &&
         copy.bookId == tx.bookId;
}

bool sameListed(const Tx& copy, const Tx& tx) { return copy.id == tx.id && sameListedBesidesId(copy, tx); }

// The entries of the scope at that time, which lie together as it is newest first.
std::pair<LedgerScope::iterator, LedgerScope::iterator> atTime(LedgerScope& scope, TimePoint at) {
  const auto first =
      std::partition_point(scope.begin(), scope.end(), [at](const ScopedTx& tx) { return tx.at > at; });
  const auto last = std::partition_point(first, scope.end(), [at](const ScopedTx& tx) { return tx.at >= at; });
  return {first, last};
}

bool followTxChange(LedgerScope& scope, const TxChange& change, const std::string& bookId,
                    const std::function<bool(const Tx&)>& sees, LedgerScope& gone, std::vector<ScopeStep>& steps) {
  const auto listed = [&](const std::optional<Tx>& tx) { return tx && tx->bookId == bookId && sees(*tx); };
  const bool wasListed = listed(change.before);
  const bool isListed = listed(change.after);
  if (wasListed) {
    const auto [first, last] = atTime(scope, change.before->happenedAt);
    const auto it = std::find_if(first, last, [&](const auto& tx) { return tx->id == change.before->id; });
    if (it == last || !sameListed(**it, *change.before)) return false;
    if (isListed && change.after->happenedAt == change.before->happenedAt) {
      gone.push_back(std::exchange(*it, std::make_shared<const Tx>(withoutHistory(*change.after))));
      steps.push_back({gone.back().get(), it->get()});
      return true;
    }
    steps.push_back({it->get(), nullptr});
    gone.push_back(std::move(*it));
    scope.erase(it);
  }
  if (!isListed) return true;
  const auto [first, last] = atTime(scope, change.after->happenedAt);
  // A posted entry is stored after every other, so it comes last among those at its
  // time; an edited one keeps its stored place, which the scope cannot place among them.
  if (change.before && first != last) return false;
  if (std::any_of(first, last, [&](const auto& tx) { return tx->id == change.after->id; })) return false;
  const auto entered = scope.insert(last, std::make_shared<const Tx>(withoutHistory(*change.after)));
  steps.push_back({nullptr, entered->get()});
  return true;
}

}  // namespace

bool followTxChanges(LedgerScope& scope, const std::vector<const TxChange*>& changes, const std::string& bookId,
                     const std::function<bool(const Tx&)>& sees, LedgerScope& gone, std::vector<ScopeStep>& steps) {
  return std::all_of(changes.begin(), changes.end(), [&](const TxChange* change) {
    return followTxChange(scope, *change, bookId, sees, gone, steps);
  });
}

LedgerScope ledgerScope(const AppState& state, const std::string& accountId, LedgerScope& previous, ScopeRoom& room) {
  const std::string& bookId = state.currentBookId;
  const auto sees = state.members().txVisibility(bookId);
  // Each entry's time is kept beside it, so that the sort reads times in one block
  // of memory instead of reaching into the entries.
  std::vector<DatedTx>& listed = room.listed;
  listed.clear();
  listed.reserve(state.transactions.size());
  for (const Tx& tx : state.transactions) {
    if (tx.bookId != bookId) continue;
    if (!accountId.empty() && tx.accountId != accountId && tx.toAccountId != accountId) continue;
    if (sees(tx)) listed.emplace_back(tx.happenedAt, &tx);
  }
  sortNewestFirst(listed, room.sorting);
  // Both lists are in the same order, so an unchanged entry is found where the
  // walk over the previous list stands, or a few places on when some went. It is
  // moved over rather than shared, so that letting the previous list go touches
  // only the entries that left.
  constexpr std::size_t kLookAhead = 8;
  LedgerScope scope = std::move(room.scope);
  scope.clear();
  scope.reserve(listed.size());
  std::size_t at = 0;
  for (const auto& [_, tx] : listed) {
    ScopedTx reused(nullptr);
    for (std::size_t k = at; k < previous.size() && k < at + kLookAhead; ++k) {
      if (!previous[k] || previous[k]->id != tx->id) continue;
      if (sameListedBesidesId(*previous[k], *tx)) reused = std::move(previous[k]);
      at = k + 1;
      break;
    }
    scope.push_back(reused ? std::move(reused) : std::make_shared<const Tx>(withoutHistory(*tx)));
  }
  std::erase_if(previous, [](const ScopedTx& entry) { return !entry; });
  return scope;
}

}  // namespace voma
