#pragma once
// What the accounts page sums: each account type's contribution to net worth,
// per currency and in the base currency, and the sum of one merchant's accounts.
// Both use the same conversion as the net-worth headline (`netWorthBase`), so the
// types' base totals add up to it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/money/fx.h"
#include "domain/records/account.h"

namespace voma {

struct CurrencyTotal {
  std::string currency;
  std::int64_t units = 0;  // minor units of that currency, signed as a contribution
  bool operator==(const CurrencyTotal&) const = default;
};

struct TypeTotal {
  AccountType type = AccountType::cash;
  std::vector<CurrencyTotal> currencies;  // the base currency first, then by code
  std::optional<std::int64_t> baseTotal;  // none when no account had a rate
  bool approximate = false;               // some currency is not the base currency
};

// One total per type that has accounts, in the types' list order. Debts (credit
// and liability balances) count negated; hidden accounts count too.
std::vector<TypeTotal> accountTypeTotals(const std::vector<Account>& accounts,
                                         const std::map<std::string, std::int64_t>& balances,
                                         const std::string& baseCurrency, const BookFx& fx);

struct GroupSum {
  std::optional<std::int64_t> units;  // base-currency minor units; none when nothing could be counted
  bool approximate = false;
};

// The balances of one merchant's accounts added as they stand (no sign turned), in
// the base currency; an account without a rate adds nothing but makes it approximate.
GroupSum merchantGroupSum(const std::vector<Account>& accounts, const std::map<std::string, std::int64_t>& balances,
                          const std::string& baseCurrency, const BookFx& fx);

}  // namespace voma
