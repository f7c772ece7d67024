#pragma once
// Exchange rates and fee percentages as the entry sheet types them: their
// shortest texts, their values (plain or as a formula), and the per-key rules of
// typing them. A rate is the number of major units of the to currency for one
// major unit of the from currency; a percentage is a real number of percent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace voma {

// Fraction digits of a rate between two currencies: 10 when one of them has 8
// decimals, else 6.
int rateFractionDigits(std::optional<std::string_view> from, std::optional<std::string_view> to);
// The rate written with exactly `digits` fraction digits, trailing zeros and a
// trailing point removed; "" for a rate that is not a finite number above 0.
std::string compactRate(double rate, int digits = 6);
// The value of a plain rate text (no formula, no trailing point), above 0.
std::optional<double> plainRate(std::string_view text);
// The value of a rate formula consumed whole, rounded to `digits` fraction
// digits; none unless it is still above 0 after rounding.
std::optional<double> evalPositiveRate(std::string_view text, int digits);
// A typed rate text: a formula is evaluated and rounded, a plain text read as it
// stands (one trailing point dropped).
std::optional<double> resolvedRate(std::string_view text, int digits);

// The to leg that follows a from leg at a rate, in minor units of the to
// currency, rounded half away from zero and kept within the to currency's ceiling.
std::int64_t unitsAtRate(std::int64_t fromUnits, double rate, std::optional<std::string_view> from,
                         std::optional<std::string_view> to);

// A rate or a percentage being typed. `fractionDigits` bounds each term's
// fraction; each term's integer part takes at most 10 digits after its leading zeros.
struct RateTyping {
  std::string expr;
  bool fresh = false;  // the next digit or point replaces a plain text
  int fractionDigits = 6;

  // Applies a key name ("0"-"9", ".", "+", "-", "*", "/", "paren", "back") or a
  // typed operator character; false when the key is ignored (nothing changed).
  bool push(std::string_view key);
};

}  // namespace voma
