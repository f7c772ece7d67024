#pragma once
// What an entry is worth in its book's base currency, and what a transfer brings
// into an account of another currency. Every product goes through the checked
// conversion of money.h: rounded once, half away from zero, never overflowing.
#include <cstdint>
#include <optional>
#include <string_view>

#include "domain/money/fx.h"

namespace voma {

// The amount itself in the base currency; else amount × quote × unit scale with
// the book's rates; without a quote the amount re-expressed in the base
// currency's minor units (no rate at all).
std::int64_t baseCentsOf(std::int64_t amountCents, std::string_view currency, std::string_view baseCurrency,
                         const BookFx& fx);

// The rate an expense or income is booked at: 1 in the base currency, else the
// quote into the base currency; none when no rate is known.
std::optional<double> baseRateOf(std::string_view currency, std::string_view baseCurrency, const BookFx& fx);

// The base worth at a rate already booked: amount × rate × unit scale.
std::int64_t baseCentsAtRate(std::int64_t amountCents, double rate, std::string_view currency,
                             std::string_view baseCurrency);

// What a transfer brings in: a typed amount as it is; none without a target
// currency or between currencies with the same minor units; else the converted
// amount, or the unit-scaled one when no usable rate is known.
std::optional<std::int64_t> incomingCentsFor(std::int64_t amountCents, std::string_view fromCurrency,
                                             std::optional<std::string_view> toCurrency,
                                             std::optional<std::int64_t> typedCents, const BookFx& fx);

}  // namespace voma
