#pragma once
// Money rules for accounts and transfers: what one transaction moves on one
// account, balances, what a transfer brings in, its base-currency worth, and the
// amount a ledger row shows for it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/records/account.h"
#include "domain/records/tx.h"

namespace voma {

// The amount a ledger row shows for a transfer; the secondary amount is shown
// only when both its parts are set.
struct TransferRowAmount {
  std::int64_t cents = 0;
  std::optional<std::int64_t> secondaryCents;
  std::optional<std::string> secondaryCurrency;
  std::string currency;
  bool operator==(const TransferRowAmount&) const = default;
};

// Credit and liability accounts count what is owed: their balances run the other way.
bool owesMoney(AccountType type);

// What a transfer brings into its target: the stated to-amount, else the same
// nominal value re-expressed in the target's minor units (no exchange rate).
std::int64_t transferIncomingCents(const Tx& tx, std::optional<std::string_view> targetCurrency);

// The signed effect of one transaction on one account, before the credit and
// liability negation. Used by balances and by the entry sheet's preview.
std::int64_t cashAccountDelta(const Account& account, const Tx& tx);

// Opening amount plus every transaction's effect; a credit or liability account
// counts what is owed. Sums saturate instead of overflowing.
std::int64_t accountBalanceFrom(const Account& account, const std::vector<Tx>& transactions);

// Converts an amount in a currency to base-currency minor units.
using BaseCentsConverter = std::function<std::int64_t(std::int64_t amountCents, std::string_view currency)>;

std::int64_t transferBaseCents(std::int64_t amountCents, std::string_view baseCurrency,
                               const BaseCentsConverter& baseCents, std::string_view fromCurrency,
                               std::optional<std::int64_t> toAmountCents, std::optional<std::string_view> toCurrency);

// accountId is the account whose ledger is listed, none for the whole book's list.
TransferRowAmount transferRowAmount(std::string_view baseCurrency, std::string_view fromCurrency,
                                    std::optional<std::string_view> toCurrency, const Tx& tx,
                                    std::optional<std::string_view> accountId);

}  // namespace voma
