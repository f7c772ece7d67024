/*
 * Values entries and transfers across currencies using a book's rates. Products are built in one
 * helper from an amount, a rate and a unit scale, so rounding and clamping are the same on each
 * path. Where no quote exists, a rate of 1 leaves only the change of decimals.
 */
#include "domain/money/tx_base.h"

#include <limits>

#include "domain/money/currencies.h"
#include "domain/money/money.h"

namespace voma {
namespace {

constexpr std::int64_t kUnitsLimit = std::numeric_limits<std::int64_t>::max();

// Clamping at the 64-bit maximum lets callers receive a number even when the product is out of
// range.
std::int64_t product(std::int64_t amountCents, double rate, double scale) {
  return scaledUnitsClamped(amountCents, rate, scale, kUnitsLimit);
}

}  // namespace

std::int64_t baseCentsOf(std::int64_t amountCents, std::string_view currency, std::string_view baseCurrency,
                         const BookFx& fx) {
  if (currency == baseCurrency) return amountCents;
  const double scale = unitsScale(currency, baseCurrency);
  const auto quote = fxQuote(currency, baseCurrency, fx);
  // With a scale of 1 the integer is returned directly, so large amounts keep every digit.
  if (!quote) return scale == 1 ? amountCents : product(amountCents, 1, scale);
  return product(amountCents, *quote, scale);
}

std::optional<double> baseRateOf(std::string_view currency, std::string_view baseCurrency, const BookFx& fx) {
  if (currency == baseCurrency) return 1.0;
  return fxQuote(currency, baseCurrency, fx);
}

std::int64_t baseCentsAtRate(std::int64_t amountCents, double rate, std::string_view currency,
                             std::string_view baseCurrency) {
  return product(amountCents, rate, unitsScale(currency, baseCurrency));
}

std::optional<std::int64_t> incomingCentsFor(std::int64_t amountCents, std::string_view fromCurrency,
                                             std::optional<std::string_view> toCurrency,
                                             std::optional<std::int64_t> typedCents, const BookFx& fx) {
  if (typedCents || !toCurrency) return typedCents;
  // Equal decimals leave the field empty, even when a rate is known.
  if (currencyDecimals(fromCurrency) == currencyDecimals(*toCurrency)) return std::nullopt;
  // Tests presence, not value: a converted amount of 0 would still be returned here.
  if (const auto converted = fxConvertUnits(amountCents, fromCurrency, *toCurrency, fx)) return converted;
  return product(amountCents, 1, unitsScale(fromCurrency, *toCurrency));
}

}  // namespace voma
