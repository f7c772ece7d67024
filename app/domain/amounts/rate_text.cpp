/*
 * Reads, writes and applies rates. resolvedRate sends a formula to evalPositiveRate and a plain
 * text to plainRate; both finish in positive(), so the result is a finite number above 0 or none.
 * compactRate goes from number to text, and unitsAtRate applies a rate to an amount. RateTyping
 * edits a text key by key and changes its state only when a key is accepted.
 */
#include "domain/amounts/rate_text.h"

#include <algorithm>
#include <cmath>
#include <charconv>

#include "domain/amounts/amount_expr.h"
#include "domain/amounts/amount_input.h"
#include "domain/money/currencies.h"
#include "domain/money/fx.h"

namespace voma {
namespace {

constexpr std::size_t kIntegerDigits = 10;

bool endsWith(std::string_view text, char c) { return !text.empty() && text.back() == c; }

// Locale-independent: the program's locale never changes how a rate is read or written.
std::string fixed(double value, int digits) {
  // Fixed notation of the largest double takes 309 integer digits, so 400 leaves room for the
  // point and the fraction digits used here; a text that did not fit would come back empty.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
  return std::string(buffer, result.ec == std::errc() ? result.ptr : buffer);
}

std::optional<double> readDecimal(std::string_view text) {
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // The whole text must be consumed: "1.5x" stops at x and gives none.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> positive(double value) {
  if (!std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

bool termIsFull(std::string_view term, int fractionDigits) {
  const std::size_t point = term.find('.');
  if (point != std::string_view::npos) return term.size() - point - 1 >= static_cast<std::size_t>(fractionDigits);
  // Leading zeros do not count towards the limit: "000123" has 3 significant digits, and a text of
  // zeros has 0.
  const std::size_t firstNonZero = term.find_first_not_of('0');
  const std::size_t significant = firstNonZero == std::string_view::npos ? 0 : term.size() - firstNonZero;
  return significant >= kIntegerDigits;
}

}  // namespace

int rateFractionDigits(std::optional<std::string_view> from, std::optional<std::string_view> to) {
  return fxNeedsFine(from.value_or(""), to.value_or("")) ? 10 : 6;
}

std::string compactRate(double rate, int digits) {
  if (!positive(rate)) return "";
  std::string text = fixed(rate, digits);
  // Without a point the zeros belong to the integer: 100 at 0 digits must not shrink to "1". A
  // rate too small for the digits, such as 0.0000001 at 6, ends as "0".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

std::optional<double> plainRate(std::string_view text) {
  if (text.empty() || !isPlainAmountExpr(text) || endsWith(text, '.')) return std::nullopt;
  const std::optional<double> value = readDecimal(text);
  return value ? positive(*value) : std::nullopt;
}

std::optional<double> evalPositiveRate(std::string_view text, int digits) {
  if (text.empty()) return std::nullopt;
  AmountExprParser parser(text);
  const double value = parser.parse();
  // The parser stops quietly at what it cannot read, so the position, valid only after parse(),
  // tells whether the text was consumed: "2(3)" yields 2 but is refused.
  if (parser.position() != text.size() || !positive(value)) return std::nullopt;
  // Rounds by writing and rereading the number: 10/3 at 6 digits becomes 3.333333, and 0.0000001
  // becomes 0, which the second positive() refuses.
  const std::optional<double> rounded = readDecimal(fixed(value, digits));
  return rounded ? positive(*rounded) : std::nullopt;
}

std::optional<double> resolvedRate(std::string_view text, int digits) {
  if (!isPlainAmountExpr(text)) return evalPositiveRate(text, digits);
  if (endsWith(text, '.')) text.remove_suffix(1);
  return plainRate(text);
}

std::int64_t unitsAtRate(std::int64_t fromUnits, double rate, std::optional<std::string_view> from,
                         std::optional<std::string_view> to) {
  const double units = static_cast<double>(fromUnits) * rate * unitsScale(from.value_or(""), to.value_or(""));
  const auto ceiling = static_cast<double>(maxUnitsFor(to.value_or("")));
  // Infinity and anything at or above the ceiling give the ceiling without reaching llround; NaN
  // fails units > 0 and gives 0.
  if (!std::isfinite(units) || units >= ceiling) return units > 0 ? maxUnitsFor(to.value_or("")) : 0;
  return std::max<std::int64_t>(0, std::llround(units));
}

bool RateTyping::push(std::string_view key) {
  std::optional<std::string> next =
      applyAmountKey(expr, fresh, key, [this](std::string_view term) { return termIsFull(term, fractionDigits); });
  if (!next) return false;
  expr = std::move(*next);
  fresh = false;
  return true;
}

}  // namespace voma
