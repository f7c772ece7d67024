#pragma once
// The figures of a ledger list: each entry's running balance on one account, an
// account's income, expense and transfer sums, and the flow of a list of entries.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/records/account.h"
#include "domain/records/tx.h"

namespace voma {

// Oldest first, entries at the same time in the text order of their ids; each
// entry's cash effect on the account is added to the opening amount, negated for
// accounts that count what is owed. Maps entry id to the balance right after it.
std::unordered_map<std::string, std::int64_t> balanceAfter(const Account& account, const std::vector<const Tx*>& txs);

struct AccountSums {
  std::int64_t expense = 0;
  std::int64_t income = 0;
  std::int64_t transfersIn = 0;
  std::int64_t transfersOut = 0;
  bool operator==(const AccountSums&) const = default;
};
// In the account's minor units; incomes and expenses in another ledger currency
// do not count, a transfer from the account to itself counts on both sides.
AccountSums accountSums(const Account& account, const std::vector<const Tx*>& txs);

struct LedgerFlow {
  std::int64_t income = 0;
  std::int64_t expense = 0;
  bool operator==(const LedgerFlow&) const = default;
};
// Base-currency sums of incomes and of expenses; transfers count on neither side.
LedgerFlow flowOf(const std::vector<const Tx*>& txs);

}  // namespace voma
