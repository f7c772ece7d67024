#pragma once
// The one checked step from a real product to whole minor units. Every currency
// conversion and re-scaling goes through here so that rounding happens once,
// half away from zero, and an out-of-range product never reaches an integer cast.
#include <cstdint>
#include <optional>

namespace voma {

// units × rate × scale rounded half away from zero; none when the product is not
// finite or does not fit in 64 bits.
std::optional<std::int64_t> scaledUnits(std::int64_t units, double rate, double scale = 1);

// The same product clamped into [-limit, limit] (limit ≥ 0); a product that is
// not a number gives 0.
std::int64_t scaledUnitsClamped(std::int64_t units, double rate, double scale, std::int64_t limit);

// Sums and negations of amounts that stop at the ends of the 64-bit range.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);
std::int64_t saturatingNegate(std::int64_t value);

}  // namespace voma
