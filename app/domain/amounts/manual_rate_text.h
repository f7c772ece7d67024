#pragma once
// A hand-typed exchange rate as the rate dialog takes it: digits with one point
// or one comma as the decimal mark, and commas between groups of three digits.
#include <optional>
#include <string_view>

namespace voma {

// The rate the text means, above 0; none for a text that is empty, not a number
// or not positive. A single comma with no point is the decimal mark unless exactly
// three digits follow it (1,5 is 1.5; 1,500 is 1500); with a point, or with more
// than one comma, every comma must stand before a group of three digits.
std::optional<double> parseManualRate(std::string_view text);

}  // namespace voma
