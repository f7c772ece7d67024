#include "features/ledger/ledger_scope.h"

#include <algorithm>
#include <utility>

#include "state/app_state.h"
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

bool sameListed(const Tx& copy, const Tx& tx) {
  return copy.id == tx.id && copy.type == tx.type && copy.amountCents == tx.amountCents &&
         copy.currency == tx.currency && copy.baseCents == tx.baseCents && copy.baseRate == tx.baseRate &&
         copy.baseCurrency == tx.baseCurrency && copy.baseEstimatedAt == tx.baseEstimatedAt &&
         copy.accountId == tx.accountId && copy.toAccountId == tx.toAccountId &&
         copy.toAmountCents == tx.toAmountCents && copy.categoryId == tx.categoryId && copy.memberId == tx.memberId &&
         copy.happenedAt == tx.happenedAt && copy.note == tx.note &&
         copy.hiddenCounterparty == tx.hiddenCounterparty && copy.docId == tx.docId && copy.files == tx.files &&
         copy.at == tx.at && copy.bookId == tx.bookId;
}

}  // namespace

LedgerScope ledgerScope(const AppState& state, const std::string& accountId, const LedgerScope& previous) {
  const std::string& bookId = state.currentBookId;
  const auto sees = state.members().txVisibility(bookId);
  // Each entry's time is kept beside it, so that the sort compares times in one
  // block of memory instead of reaching into the entries for every comparison.
  using Dated = std::pair<TimePoint, const Tx*>;
  std::vector<Dated> listed;
  listed.reserve(state.transactions.size());
  for (const Tx& tx : state.transactions) {
    if (tx.bookId != bookId) continue;
    if (!accountId.empty() && tx.accountId != accountId && tx.toAccountId != accountId) continue;
    if (sees(tx)) listed.emplace_back(tx.happenedAt, &tx);
  }
  // Newest first; entries at the same time keep their stored order.
  std::stable_sort(listed.begin(), listed.end(), [](const Dated& a, const Dated& b) { return a.first > b.first; });
  // Both lists are in the same order, so an unchanged entry is found where the
  // walk over the previous list stands, or a few places on when some went.
  constexpr std::size_t kLookAhead = 8;
  LedgerScope scope;
  scope.reserve(listed.size());
  std::size_t at = 0;
  for (const auto& [_, tx] : listed) {
    const std::shared_ptr<const Tx>* reused = nullptr;
    for (std::size_t k = at; k < previous.size() && k < at + kLookAhead; ++k) {
      if (previous[k]->id != tx->id) continue;
      if (sameListed(*previous[k], *tx)) reused = &previous[k];
      at = k + 1;
      break;
    }
    scope.push_back(reused ? *reused : std::make_shared<const Tx>(withoutHistory(*tx)));
  }
  return scope;
}

}  // namespace voma
