/*
 * Pins down the integer scaling used for money: units times rate times scale, rounded a single
 * time. The first two tests cover the optional-returning form, first its rounding and then the
 * inputs that give no value. The last test covers the clamped form, which returns a plain number
 * for the same kinds of input.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "domain/money/money.h"

namespace voma {
namespace {

TEST(Money, RoundsOnceHalfAwayFromZero) {
  const struct {
    std::int64_t units;
    double rate;
    double scale;
    std::int64_t expected;
  } cases[] = {
      {10000, 6.7146, 1, 67146},           {1, 0.000011965138, 1e6, 12},
      {5, 0.5, 1, 3},                      {-5, 0.5, 1, -3},
      {1, 1, 1e-6, 0},                     {500000, 1, 1e-6, 1},
      {-500000, 1, 1e-6, -1},              {1000, 1, 1e6, 1000000000},
      {999999999999999, 1, 1, 999999999999999},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scaledUnits(c.units, c.rate, c.scale), c.expected) << c.units << " x " << c.rate << " x " << c.scale;
  }
}

TEST(Money, HugeOrNonFiniteProductsGiveNoneInsteadOfOverflowing) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(scaledUnits(999999999999999, 1633992.337, 1), std::nullopt);
  EXPECT_EQ(scaledUnits(999999999999999, 83000.0, 1e6), std::nullopt);
  EXPECT_EQ(scaledUnits(1, inf, 1), std::nullopt);
  EXPECT_EQ(scaledUnits(1, std::numeric_limits<double>::quiet_NaN(), 1), std::nullopt);
  EXPECT_EQ(scaledUnits(std::numeric_limits<std::int64_t>::min(), 1, 2), std::nullopt);
  // 2^63 itself is out of range, the largest real below it is not.
  EXPECT_EQ(scaledUnits(1, 9223372036854775808.0, 1), std::nullopt);
  // Doubles just below 2^63 are 1024 apart, so this is 2^63 - 1024 and it converts exactly.
  EXPECT_EQ(scaledUnits(1, 9223372036854774784.0, 1), 9223372036854774784);
}

TEST(Money, ClampedFormStaysWithinItsLimit) {
  EXPECT_EQ(scaledUnitsClamped(999999999999999, 1e6, 1, 999999999999), 999999999999);
  EXPECT_EQ(scaledUnitsClamped(-999999999999999, 1e6, 1, 999999999999), -999999999999);
  EXPECT_EQ(scaledUnitsClamped(3, 0.5, 1, 999999999999), 2);
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(scaledUnitsClamped(max, 10, 1, max), max);
  // NaN has no sign to pick a limit by, so the clamped form gives 0.
  EXPECT_EQ(scaledUnitsClamped(1, std::numeric_limits<double>::quiet_NaN(), 1, max), 0);
}

}  // namespace
}  // namespace voma
