#pragma once
// Transfer fees held as a percentage of the leg they ride on: the fee of a
// percentage, the percentage a fee shows, and the texts of percentages.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace voma {

// The ceiling of a fee, whatever its currency: 999,999,999,999 minor units.
inline constexpr std::int64_t kFeeCeilingUnits = 999'999'999'999;

// The fee of `percent` percent of `baseUnits`, rounded half away from zero; 0 for
// a base below 1, a percentage that is not above 0 or a fee below one minor unit.
std::int64_t feeCentsForPercent(std::int64_t baseUnits, double percent);
// The share a fee is of its base, in percent; 0 when either is below 1.
double derivedFeePercent(std::int64_t baseUnits, std::int64_t feeUnits);
// What a fee shows: its pinned percentage unless it was last typed as an amount.
double shownFeePercent(bool typed, std::int64_t baseUnits, std::int64_t feeUnits, std::optional<double> pinned);
// Shortest text of a percentage with at most 6 fraction digits; "0" for nothing.
std::string compactPercent(double percent);
// A typed percentage: empty is 0; plain or formula, finite and not negative.
std::optional<double> resolvedPercent(std::string_view text);

}  // namespace voma
