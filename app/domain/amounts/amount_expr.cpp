/*
 * Turns the text of a formula into minor units: the parser yields a double, which evalAmountUnits
 * scales, clamps and rounds. Inside the parser, expression calls term, term calls factor, and
 * factor reads a number or goes back to expression for parentheses. They share one cursor, pos_. A
 * step that returns none leaves the cursor where it found it, so its caller can put an unusable
 * operator back and keep the value it already has.
 */
#include "domain/amounts/amount_expr.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "domain/money/currencies.h"

namespace voma {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a run of digits with at most one point, as the longest-run rule
// reads it: "." is 0, "5." is 5, ".5" is 0.5.
double runValue(std::string_view run) {
  std::string digits(run);
  if (!digits.empty() && digits.back() == '.') digits.pop_back();
  if (digits.empty()) return 0;
  if (digits.front() == '.') digits.insert(digits.begin(), '0');
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  (void)end;
  // from_chars leaves value untouched on this error, so the digits before the point decide: a
  // non-zero one there means too large, while "0" with an extremely small fraction means 0.
  if (error == std::errc::result_out_of_range) {
    // Too large for a double, or a fraction too small for one.
    const auto point = digits.find('.');
    const auto whole = std::string_view(digits).substr(0, point);
    const bool large = whole.find_first_not_of('0') != std::string_view::npos;
    return large ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return error == std::errc() ? value : 0.0;
}

}  // namespace

std::int64_t amountUnitsPerMajor(int decimals) { return decimals == 8 ? 100'000'000 : 100; }

std::int64_t amountMaxUnits(int decimals) {
  return decimals == 8 ? 999'999'999'999'999 : 999'999'999'999;
}

bool isAmountOpChar(char c) {
  return c == '+' || c == '-' || c == '*' || c == '/' || c == '(' || c == ')';
}

bool isPlainAmountExpr(std::string_view text) {
  for (char c : text) {
    if (isAmountOpChar(c)) return false;
  }
  return true;
}

int amountTermFracLimit(int decimals, std::string_view text) {
  if (isPlainAmountExpr(text)) return decimals;
  return decimals < 7 ? 6 : decimals;
}

double AmountExprParser::parse() {
  pos_ = 0;
  const double value = expression(true, 0).value_or(0.0);
  // Infinite runs can make a NaN, for example by subtracting infinity from infinity.
  return std::isnan(value) ? 0.0 : value;
}

// At the top level an unreadable first term counts as 0, so a leading "-" negates;
// inside parentheses it makes the whole factor unreadable.
std::optional<double> AmountExprParser::expression(bool topLevel, int depth) {
  const std::size_t start = pos_;
  const auto first = term(depth);
  if (!first && !topLevel) {
    pos_ = start;
    return std::nullopt;
  }
  double value = 0;
  if (first) {
    value = *first;
  } else {
    pos_ = start;
  }
  // Each round folds into value at once, which makes the chain left-associative: "9-3-2" is 6 - 2
  // = 4. In "-5+2" the missing first term counts as 0, giving -5 and then -3.
  while (at('+') || at('-')) {
    const char op = text_[pos_];
    const std::size_t beforeOp = pos_++;
    const auto next = canStartFactor() ? term(depth) : std::nullopt;
    if (!next) {
      // The operator is given back, so "5+" has the value 5 and position() 1.
      pos_ = beforeOp;
      break;
    }
    value = op == '+' ? value + *next : value - *next;
  }
  return value;
}

// Products are complete before expression adds them: "2+3*4" takes 2, then the term 12, and gives
// 14.
std::optional<double> AmountExprParser::term(int depth) {
  const auto first = factor(depth);
  if (!first) return std::nullopt;
  double value = *first;
  while (at('*') || at('/')) {
    const char op = text_[pos_];
    const std::size_t beforeOp = pos_++;
    const auto next = canStartFactor() ? factor(depth) : std::nullopt;
    if (!next) {
      pos_ = beforeOp;
      break;
    }
    if (op == '*') {
      value *= *next;
    } else {
      // Dividing by zero gives 0 and reading goes on: "5/0+2" is 2.
      value = *next == 0 ? 0.0 : value / *next;
    }
  }
  return value;
}

std::optional<double> AmountExprParser::factor(int depth) {
  if (at('(')) {
    if (depth >= kMaxDepth) return std::nullopt;
    const std::size_t start = pos_++;
    if (at(')')) {
      ++pos_;
      return 0.0;
    }
    const auto inner = expression(false, depth + 1);
    if (!inner) {
      // The failure passes outward through every open parenthesis: "2*((" ends as 2, with the
      // cursor back on the "*".
      pos_ = start;
      return std::nullopt;
    }
    if (at(')')) ++pos_;  // a missing ")" is tolerated
    return inner;
  }
  if (pos_ < text_.size() && (isDigit(text_[pos_]) || text_[pos_] == '.')) return number();
  return std::nullopt;
}

double AmountExprParser::number() {
  const std::size_t start = pos_;
  bool point = false;
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    // A second point ends the number: "1.2.3" reads as 1.2 and stops before the last point.
    if (c == '.' && !point) {
      point = true;
    } else if (!isDigit(c)) {
      break;
    }
    ++pos_;
  }
  return runValue(text_.substr(start, pos_ - start));
}

// A sign cannot start a factor, so "5*-3" stays 5.
bool AmountExprParser::canStartFactor() const {
  if (pos_ >= text_.size()) return false;
  const char c = text_[pos_];
  return isDigit(c) || c == '.' || c == '(';
}

std::int64_t evalAmountUnits(std::string_view expr, int decimals) {
  if (expr.empty()) return 0;
  const double value = AmountExprParser(expr).parse();
  // A run of digits too long for a double reads as infinity and gives 0 here, whereas a finite
  // excess is clamped below: "99999999999" with 2 decimals gives 999999999999.
  if (!std::isfinite(value)) return 0;
  const std::int64_t max = amountMaxUnits(decimals);
  const double product = value * static_cast<double>(amountUnitsPerMajor(decimals));
  // The product of a finite value can still overflow; this test comes first so that negative
  // infinity gives 0 and not the maximum.
  if (product < 0) return 0;
  if (!std::isfinite(product) || product > static_cast<double>(max)) return max;
  return std::llround(product);
}

std::int64_t evalAmountUnits(std::string_view expr, std::optional<std::string_view> currency) {
  return evalAmountUnits(expr, currencyDecimals(currency));
}

}  // namespace voma
