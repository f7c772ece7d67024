/*
 * Folds lists of ledger entries into figures, using the saturating helpers for every addition.
 * balanceAfter sorts before it adds, because each stored balance depends on the entries before it;
 * accountSums and flowOf take the entries in the order given. The sums for one account are in that
 * account's own minor units, while the flow adds base amounts so that entries of different
 * currencies can meet in one total.
 */
#include "domain/ledger/ledger_sums.h"

#include <algorithm>

#include "domain/money/currencies.h"
#include "domain/money/money.h"
#include "domain/money/transfer_math.h"

namespace voma {

std::unordered_map<std::string, std::int64_t> balanceAfter(const Account& account,
                                                           const std::vector<const Tx*>& txs) {
  // Only the pointers are copied and sorted, so the caller's list keeps its order.
  std::vector<const Tx*> ordered(txs);
  std::sort(ordered.begin(), ordered.end(), [](const Tx* a, const Tx* b) {
    if (a->happenedAt != b->happenedAt) return a->happenedAt < b->happenedAt;
    return a->id < b->id;
  });
  const bool negate = owesMoney(account.type);
  std::unordered_map<std::string, std::int64_t> after;
  after.reserve(ordered.size());
  std::int64_t running = account.openingCents;
  for (const Tx* tx : ordered) {
    const std::int64_t delta = cashAccountDelta(account, *tx);
    // The change is negated, not the opening amount, which already counts what is owed: from 0, an
    // expense of 5000 on a credit account gives 5000.
    running = saturatingAdd(running, negate ? saturatingNegate(delta) : delta);
    after[tx->id] = running;
  }
  return after;
}

AccountSums accountSums(const Account& account, const std::vector<const Tx*>& txs) {
  AccountSums sums;
  for (const Tx* tx : txs) {
    if (tx->type == TxType::transfer) {
      if (tx->accountId == account.id) sums.transfersOut = saturatingAdd(sums.transfersOut, tx->amountCents);
      if (tx->toAccountId == account.id) sums.transfersIn = saturatingAdd(sums.transfersIn, transferIncomingCents(*tx, account.currency));
      continue;
    }
    if (tx->accountId != account.id || !sameLedgerCurrency(tx->currency, account.currency)) continue;
    std::int64_t& sum = tx->type == TxType::income ? sums.income : sums.expense;
    sum = saturatingAdd(sum, tx->amountCents);
  }
  return sums;
}

LedgerFlow flowOf(const std::vector<const Tx*>& txs) {
  LedgerFlow flow;
  for (const Tx* tx : txs) {
    if (tx->type == TxType::income) flow.income = saturatingAdd(flow.income, tx->baseCents);
    if (tx->type == TxType::expense) flow.expense = saturatingAdd(flow.expense, tx->baseCents);
  }
  return flow;
}

}  // namespace voma
