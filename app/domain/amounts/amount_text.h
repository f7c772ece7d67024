#pragma once
// The text forms of amounts: compact (to seed an expression), raw (integer part,
// point, at least two fraction digits), grouped, and the display form of a formula.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace voma {

// Shortest plain text of the amount: "12", "12.5", "0.05", "1.2345".
std::string compactAmountUnits(std::int64_t units, int decimals);
// Integer part, a point and the fraction with trailing zeros removed while more
// than two digits remain: "12.00", "1.50", "0.00000005". Negative units count as 0.
std::string rawAmountUnits(std::int64_t units, int decimals);
// "," between groups of three digits in every integer part of four or more
// digits; fractions and other characters pass through.
std::string groupAmountText(std::string_view text);
// The display form of an amount: the raw form, grouped.
std::string formatComposeAmount(std::int64_t units, int decimals);

// The same forms in a currency's decimals (none for no currency: 2 decimals).
std::string compactAmountUnits(std::int64_t units, std::optional<std::string_view> currency);
std::string rawAmountUnits(std::int64_t units, std::optional<std::string_view> currency);
std::string formatComposeAmount(std::int64_t units, std::optional<std::string_view> currency);
// The display form of a formula: "-" as "−", "*" as "×", "/" as "÷", grouped;
// empty for a plain amount.
std::string amountFormulaDisplay(std::string_view expr);

}  // namespace voma
