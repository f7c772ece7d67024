#pragma once
// A hand-typed exchange rate as the rate dialog takes it: digits with one point
// or one comma as the decimal mark, and commas between groups of three digits.
#include <optional>
#include <string_view>

#include "domain/amounts/typed_decimal.h"

namespace voma {

// The rate the text means, above 0; none for a text that is empty, not a number
// as plainTypedDecimal reads it (1,5 is 1.5; 1,500 is 1500; 0,138 is 0.138) or
// not positive.
std::optional<double> parseManualRate(std::string_view text);
// Why parseManualRate refuses the text; none for a rate it reads and for an empty
// text, which is not yet a mistake.
std::optional<TypedNumberFault> manualRateFault(std::string_view text);

}  // namespace voma
