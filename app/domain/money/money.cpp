/*
 * Multiplies an amount by a rate in floating point, rounds once, and tests the range while the
 * value is still a double, since casting an out-of-range double to an integer is undefined.
 */
#include "domain/money/money.h"

#include <cmath>
#include <limits>

namespace voma {

namespace {

// 2^63: the first real beyond the 64-bit range (its negation is the last one inside).
constexpr double kTwoPow63 = 9223372036854775808.0;

double product(std::int64_t units, double rate, double scale) {
  return static_cast<double>(units) * rate * scale;
}

}  // namespace

std::optional<std::int64_t> scaledUnits(std::int64_t units, double rate, double scale) {
  const double rounded = std::round(product(units, rate, scale));
  // The bounds are uneven because -2^63 fits in 64 bits and 2^63 does not.
  if (!std::isfinite(rounded) || rounded >= kTwoPow63 || rounded < -kTwoPow63) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

std::int64_t scaledUnitsClamped(std::int64_t units, double rate, double scale, std::int64_t limit) {
  const double rounded = std::round(product(units, rate, scale));
  if (std::isnan(rounded)) return 0;
  if (rounded >= static_cast<double>(limit)) return limit;
  if (rounded <= -static_cast<double>(limit)) return -limit;
  return static_cast<std::int64_t>(rounded);
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Addends that overflow share a sign, so b alone tells which end was passed.
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t saturatingNegate(std::int64_t value) {
  // The minimum has no positive counterpart, so negating it would overflow.
  return value == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : -value;
}

}  // namespace voma
