/*
 * Sums account balances per type for net worth and for one group of accounts. Both functions take
 * each balance from balanceIn, convert it with toBaseUnits and add with saturation; an account
 * that cannot be converted is left out of the base sum. Only the per-type totals turn the sign of
 * debts, through contribution.
 */
#include "domain/figures/account_totals.h"

#include <algorithm>

#include "domain/figures/figures.h"
#include "domain/money/money.h"
#include "domain/money/transfer_math.h"
#include "domain/records/account_look.h"

namespace voma {
namespace {

// An account missing from the map counts with its opening balance, not as zero.
std::int64_t balanceIn(const std::map<std::string, std::int64_t>& balances, const Account& account) {
  const auto found = balances.find(account.id);
  return found == balances.end() ? account.openingCents : found->second;
}

// Negation saturates because the smallest 64-bit value has no positive counterpart.
std::int64_t contribution(AccountType type, std::int64_t amount) {
  return owesMoney(type) ? saturatingNegate(amount) : amount;
}

// hasBase tells a base sum of zero from one to which no account could be added.
struct TypeSums {
  std::map<std::string, std::int64_t> byCurrency;
  std::int64_t base = 0;
  bool hasBase = false;
};

}  // namespace

std::vector<TypeTotal> accountTypeTotals(const std::vector<Account>& accounts,
                                         const std::map<std::string, std::int64_t>& balances,
                                         const std::string& baseCurrency, const BookFx& fx) {
  std::map<AccountType, TypeSums> sums;
  for (const Account& account : accounts) {
    const std::int64_t balance = balanceIn(balances, account);
    TypeSums& type = sums[account.type];
    std::int64_t& inCurrency = type.byCurrency[account.currency];
    inCurrency = saturatingAdd(inCurrency, contribution(account.type, balance));
    const std::optional<std::int64_t> worth = toBaseUnits(balance, account.currency, baseCurrency, fx);
    // The amount is already in its own currency's sum, so an account without a rate still shows
    // there.
    if (!worth) continue;
    type.base = saturatingAdd(type.base, contribution(account.type, *worth));
    type.hasBase = true;
  }
  std::vector<TypeTotal> totals;
  // The map only gathers; this list sets the output order, and a type absent from it would be
  // dropped from the result.
  for (AccountType type : kAccountTypesInOrder) {
    const auto found = sums.find(type);
    if (found == sums.end()) continue;
    TypeTotal total;
    total.type = type;
    for (const auto& [currency, units] : found->second.byCurrency) {
      total.currencies.push_back({currency, units});
      if (currency != baseCurrency) total.approximate = true;
    }
    // The map delivers currencies by code, and the stable partition moves just the base one
    // forward: with base EUR, CNY, EUR, USD becomes EUR, CNY, USD.
    std::stable_partition(total.currencies.begin(), total.currencies.end(),
                          [&](const CurrencyTotal& each) { return each.currency == baseCurrency; });
    if (found->second.hasBase) total.baseTotal = found->second.base;
    totals.push_back(std::move(total));
  }
  return totals;
}

GroupSum merchantGroupSum(const std::vector<Account>& accounts, const std::map<std::string, std::int64_t>& balances,
                          const std::string& baseCurrency, const BookFx& fx) {
  GroupSum sum;
  std::int64_t total = 0;
  bool included = false;
  for (const Account& account : accounts) {
    // Set before the conversion is tried, so a foreign account without a rate also marks the sum.
    // An empty list gives no units and is not approximate.
    if (account.currency != baseCurrency) sum.approximate = true;
    const std::optional<std::int64_t> worth =
        toBaseUnits(balanceIn(balances, account), account.currency, baseCurrency, fx);
    if (!worth) continue;
    total = saturatingAdd(total, *worth);
    included = true;
  }
  if (included) sum.units = total;
  return sum;
}

}  // namespace voma
