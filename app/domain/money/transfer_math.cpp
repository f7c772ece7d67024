/*
 * Works out what transactions do to accounts and how transfers are valued and displayed. A balance
 * folds cashAccountDelta over the transactions, and that function asks transferIncomingCents for
 * the receiving side, as does the row display when listed under the target account. Results depend
 * on the arguments alone. Currency codes are compared exactly when looking for the base currency,
 * while income and expenses use the looser ledger-currency match.
 */
#include "domain/money/transfer_math.h"

#include <limits>

#include "domain/money/currencies.h"
#include "domain/money/money.h"

namespace voma {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

}  // namespace

bool owesMoney(AccountType type) { return type == AccountType::credit || type == AccountType::liability; }

std::int64_t transferIncomingCents(const Tx& tx, std::optional<std::string_view> targetCurrency) {
  if (tx.toAmountCents) return *tx.toAmountCents;
  if (!targetCurrency) return tx.amountCents;
  const double scale = unitsScale(tx.currency, *targetCurrency);
  // With equal minor units the integer is returned untouched, which avoids a trip through double
  // that could lose precision in very large amounts.
  if (scale == 1) return tx.amountCents;
  return scaledUnitsClamped(tx.amountCents, 1, scale, kMax);
}

std::int64_t cashAccountDelta(const Account& account, const Tx& tx) {
  switch (tx.type) {
    case TxType::transfer:
      // The target test comes first: a transfer to its own source only comes in.
      if (tx.toAccountId == account.id) return transferIncomingCents(tx, account.currency);
      if (tx.accountId == account.id) return saturatingNegate(tx.amountCents);
      return 0;
    case TxType::income:
    case TxType::expense:
      // Foreign-currency entries are skipped because their amount is in other units and could not
      // be added to this balance.
      if (tx.accountId != account.id || !sameLedgerCurrency(tx.currency, account.currency)) return 0;
      return tx.type == TxType::income ? tx.amountCents : saturatingNegate(tx.amountCents);
  }
  // Reached only if the type holds none of the values handled above.
  return 0;
}

std::int64_t accountBalanceFrom(const Account& account, const std::vector<Tx>& transactions) {
  std::int64_t balance = account.openingCents;
  const bool negate = owesMoney(account.type);
  for (const Tx& tx : transactions) {
    const std::int64_t delta = cashAccountDelta(account, tx);
    // Saturation happens at each step. Once a balance has hit the limit, a later opposite entry
    // counts down from the limit and not from the true sum, so the order of transactions can then
    // matter.
    balance = saturatingAdd(balance, negate ? saturatingNegate(delta) : delta);
  }
  return balance;
}

std::int64_t transferBaseCents(std::int64_t amountCents, std::string_view baseCurrency,
                               const BaseCentsConverter& baseCents, std::string_view fromCurrency,
                               std::optional<std::int64_t> toAmountCents, std::optional<std::string_view> toCurrency) {
  // An absent target currency never equals the base, so it falls through to the source side.
  if (toCurrency == baseCurrency && toAmountCents) return *toAmountCents;
  if (fromCurrency == baseCurrency) return amountCents;
  return baseCents(amountCents, fromCurrency);
}

TransferRowAmount transferRowAmount(std::string_view baseCurrency, std::string_view fromCurrency,
                                    std::optional<std::string_view> toCurrency, const Tx& tx,
                                    std::optional<std::string_view> accountId) {
  TransferRowAmount row;
  if (accountId) {
    // As in cashAccountDelta, the target is tested first, so a transfer to its own source shows
    // the incoming amount.
    if (tx.toAccountId == *accountId) {
      row.cents = transferIncomingCents(tx, toCurrency);
      row.currency = std::string(toCurrency.value_or(fromCurrency));
    } else {
      row.cents = tx.amountCents;
      row.currency = std::string(fromCurrency);
    }
    return row;
  }
  const bool fromIsBase = fromCurrency == baseCurrency;
  // The base-currency side leads. For 700 USD cents into 5000 CNY cents with base CNY, the row
  // shows 5000 CNY and 700 USD as secondary.
  if (toCurrency == baseCurrency && tx.toAmountCents) {
    row.cents = *tx.toAmountCents;
    row.currency = std::string(baseCurrency);
    if (!fromIsBase) {
      row.secondaryCents = tx.amountCents;
      row.secondaryCurrency = std::string(fromCurrency);
    }
  } else if (fromIsBase && toCurrency && *toCurrency != baseCurrency && tx.toAmountCents) {
    row.cents = tx.amountCents;
    row.currency = std::string(baseCurrency);
    row.secondaryCents = *tx.toAmountCents;
    row.secondaryCurrency = std::string(*toCurrency);
  } else if (fromIsBase) {
    // No stated foreign amount to show beside it, so the booked base worth stands alone.
    row.cents = tx.baseCents;
    row.currency = std::string(baseCurrency);
  } else {
    row.cents = tx.amountCents;
    row.currency = std::string(fromCurrency);
  }
  return row;
}

}  // namespace voma
