/*
 * Converts between a fee in minor units and its percentage of a base amount, and between
 * percentages and their text. Computed fees are bounded by the ceiling, and formula results are
 * limited to the digits that can be shown.
 */
#include "domain/amounts/fee_percent.h"

#include <algorithm>
#include <cmath>

#include "domain/amounts/amount_expr.h"
#include "domain/amounts/rate_text.h"

namespace voma {
namespace {

constexpr int kPercentDigits = 6;

bool notNegative(double value) { return std::isfinite(value) && value >= 0; }

}  // namespace

std::int64_t feeCentsForPercent(std::int64_t baseUnits, double percent) {
  if (baseUnits < 1 || !std::isfinite(percent) || percent <= 0) return 0;
  const double fee = static_cast<double>(baseUnits) * percent / 100;
  // The ceiling is compared while the fee is still a double, because llround has no defined result
  // for values outside its range. For ordinary input, 10000 units at 1.5 percent give 150.
  if (!std::isfinite(fee) || fee > static_cast<double>(kFeeCeilingUnits)) return kFeeCeilingUnits;
  const std::int64_t rounded = std::llround(fee);
  if (rounded < 1) return 0;
  return std::min(rounded, kFeeCeilingUnits);
}

double derivedFeePercent(std::int64_t baseUnits, std::int64_t feeUnits) {
  if (baseUnits < 1 || feeUnits < 1) return 0;
  return static_cast<double>(feeUnits) / static_cast<double>(baseUnits) * 100;
}

double shownFeePercent(bool typed, std::int64_t baseUnits, std::int64_t feeUnits, std::optional<double> pinned) {
  // A typed amount makes the percentage follow from the numbers, even when a pinned one exists:
  // 150 on 10000 shows 1.5.
  if (!typed && pinned) return *pinned;
  return derivedFeePercent(baseUnits, feeUnits);
}

std::string compactPercent(double percent) {
  const std::string text = compactRate(percent, kPercentDigits);
  return text.empty() ? "0" : text;
}

std::optional<double> resolvedPercent(std::string_view text) {
  if (text.empty()) return 0.0;
  if (isPlainAmountExpr(text)) {
    if (text.back() == '.') text.remove_suffix(1);
    if (text.empty()) return 0.0;
    // Zero in any spelling, such as "0.00", is settled here and does not reach plainRate.
    if (text == "0" || text.find_first_not_of("0.") == std::string_view::npos) return 0.0;
    const std::optional<double> value = plainRate(text);
    return value;
  }
  AmountExprParser parser(text);
  const double value = parser.parse();
  // Input left over after parsing means the formula is not complete, and an infinite, NaN or
  // negative result is no percentage.
  if (parser.position() != text.size() || !notNegative(value)) return std::nullopt;
  const std::string rounded = compactRate(value, kPercentDigits);
  if (rounded.empty()) return 0.0;
  // The result goes through its own text, so the value returned matches what is displayed: "1/3"
  // resolves to 0.333333.
  return plainRate(rounded);
}

}  // namespace voma
