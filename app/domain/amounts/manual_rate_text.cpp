/*
 * Judges a typed rate first and converts it second: parseManualRate reads only what
 * manualRateFault lets through, and both go through trimWhiteSpace and plainTypedDecimal.
 */
#include "domain/amounts/manual_rate_text.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "domain/amounts/typed_decimal.h"
#include "domain/common/white_space.h"

namespace voma {

std::optional<double> parseManualRate(std::string_view text) {
  // Blank text needs its own test because manualRateFault reports no fault for it; after both
  // tests plainTypedDecimal has a value to dereference.
  if (manualRateFault(text) || trimWhiteSpace(text).empty()) return std::nullopt;
  return std::strtod(plainTypedDecimal(trimWhiteSpace(text))->c_str(), nullptr);
}

std::optional<TypedNumberFault> manualRateFault(std::string_view text) {
  const std::string_view trimmed = trimWhiteSpace(text);
  if (trimmed.empty()) return std::nullopt;
  const std::optional<std::string> plain = plainTypedDecimal(trimmed);
  if (!plain) return TypedNumberFault::unreadable;
  const double value = std::strtod(plain->c_str(), nullptr);
  if (!std::isfinite(value)) return TypedNumberFault::tooLarge;
  if (value <= 0) return TypedNumberFault::notAboveZero;
  return std::nullopt;
}

}  // namespace voma
