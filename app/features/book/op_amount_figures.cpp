/*
 * Chooses which of a change record's amounts to show, formats them with their currency's decimals,
 * and maps the entry type to a tone word.
 */
#include "features/book/op_amount_figures.h"

#include "domain/money/currencies.h"
#include "widgets/money_format.h"

namespace voma {
namespace {

QString figure(std::int64_t cents, const std::optional<std::string>& currency, const QString& locale) {
  return formatPlainMoney(cents, locale, currencyDecimals(currency.value_or("CNY")));
}

}  // namespace

OpAmountFigures opAmountFigures(const OpAmounts& a, const QString& locale) {
  // Both amounts must be present and differ: 1000 and 1500 fill both figures, while 1000 and 1000
  // give one.
  if (a.fromCents && a.toCents && *a.fromCents != *a.toCents) {
    return {figure(*a.fromCents, a.fromCurrency, locale), figure(*a.toCents, a.toCurrency, locale)};
  }
  if (a.toCents) return {{}, figure(*a.toCents, a.toCurrency, locale)};
  // A record with only an old amount still shows it, in `after`.
  if (a.fromCents) return {{}, figure(*a.fromCents, a.fromCurrency, locale)};
  if (a.ownCents) return {{}, figure(*a.ownCents, a.ownCurrency, locale)};
  return {};
}

QString opAmountTone(const std::optional<std::string>& type) {
  if (type && (*type == "expense" || *type == "income" || *type == "transfer")) return QString::fromStdString(*type);
  return {};
}

}  // namespace voma
