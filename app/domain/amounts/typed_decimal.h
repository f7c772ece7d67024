#pragma once
// A number as it is typed into a text field: digits, at most one decimal point,
// and commas that either group thousands or, alone, stand for the decimal mark.
#include <optional>
#include <string>
#include <string_view>

namespace voma {

// Why a field refuses what was typed into it; each has its own message, so the
// user learns what to change rather than seeing another number stored.
enum class TypedNumberFault {
  unreadable,       // not digits with a decimal mark and grouping commas
  notAboveZero,     // a rate of 0
  tooManyDecimals,  // more decimals than the currency keeps, and not only zeros
  tooLarge,         // beyond what the currency can hold
};

// The text as plain digits with at most one point ("1234.5", "7.", ".5"), or none
// when it is not such a number. A comma groups thousands only after a lead of one
// to three digits that does not start with 0 and before groups of exactly three
// digits (1,500 is 1500); otherwise a single comma with no point is the decimal
// mark (1,5 is 1.5; 0,138 is 0.138). With a point, or with more than one comma,
// every comma must group thousands. No sign and no blanks: the caller trims.
std::optional<std::string> plainTypedDecimal(std::string_view text);

}  // namespace voma
