/*
 * Turns integer minor units into text and adds digit grouping for display. The unit-based forms
 * start from splitUnits, which yields a whole part and a zero-padded fraction, and differ in how
 * many trailing zeros they then trim. Grouping is a separate pass over finished text, so it serves
 * single amounts and formulas alike. The currency overloads look up the decimals and forward to
 * the integer versions.
 */
#include "domain/amounts/amount_text.h"

#include "domain/amounts/amount_expr.h"
#include "domain/money/currencies.h"

namespace voma {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Integer and fraction digits of non-negative units; the fraction has exactly
// `decimals` digits with its leading zeros.
struct UnitParts {
  std::string whole;
  std::string fraction;
};

UnitParts splitUnits(std::int64_t units, int decimals) {
  const std::int64_t perMajor = amountUnitsPerMajor(decimals);
  const std::int64_t value = units < 0 ? 0 : units;
  std::string fraction = std::to_string(value % perMajor);
  // The width is the number of zeros in perMajor, which therefore has to be a power of ten. With
  // 100 units per major, 5 units give "5", padded to "05"; without the padding 0.05 would read as
  // 0.5.
  const std::size_t width = std::to_string(perMajor).size() - 1;
  fraction.insert(0, width - fraction.size(), '0');
  return {std::to_string(value / perMajor), fraction};
}

void trimZerosDownTo(std::string& fraction, std::size_t keep) {
  while (fraction.size() > keep && fraction.back() == '0') fraction.pop_back();
}

std::string groupWhole(std::string_view digits) {
  if (digits.size() < 4) return std::string(digits);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: "1234567" gets
    // one before index 1 and one before index 4. The i > 0 test keeps "123456" from starting with
    // a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace

std::string compactAmountUnits(std::int64_t units, int decimals) {
  auto [whole, fraction] = splitUnits(units, decimals);
  // Trimming to nothing also drops the point: 1250 units at 2 decimals give "12.5", and 1200 give
  // "12".
  trimZerosDownTo(fraction, 0);
  return fraction.empty() ? whole : whole + "." + fraction;
}

std::string rawAmountUnits(std::int64_t units, int decimals) {
  auto [whole, fraction] = splitUnits(units, decimals);
  trimZerosDownTo(fraction, 2);
  return whole + "." + fraction;
}

std::string groupAmountText(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isDigit(text[i])) {
      out.push_back(text[i++]);
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    out += groupWhole(text.substr(start, i - start));
    // The fraction after an integer part is copied unchanged, so "1234.56789" becomes
    // "1,234.56789". A point with no digit behind it passes through as an ordinary character.
    if (i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1])) {
      const std::size_t fractionStart = i++;
      while (i < text.size() && isDigit(text[i])) ++i;
      out += text.substr(fractionStart, i - fractionStart);
    }
  }
  return out;
}

std::string formatComposeAmount(std::int64_t units, int decimals) {
  return groupAmountText(rawAmountUnits(units, decimals));
}

std::string amountFormulaDisplay(std::string_view expr) {
  if (isPlainAmountExpr(expr)) return {};
  std::string shown;
  for (char c : expr) {
    if (c == '-') {
      shown += "\u2212";
    } else if (c == '*') {
      shown += "\u00D7";
    } else if (c == '/') {
      shown += "\u00F7";
    } else {
      shown.push_back(c);
    }
  }
  // Grouping can follow the replacement because the new signs contain no ASCII digits; "1200*3" is
  // shown as "1,200×3".
  return groupAmountText(shown);
}

std::string compactAmountUnits(std::int64_t units, std::optional<std::string_view> currency) {
  return compactAmountUnits(units, currencyDecimals(currency));
}

std::string rawAmountUnits(std::int64_t units, std::optional<std::string_view> currency) {
  return rawAmountUnits(units, currencyDecimals(currency));
}

std::string formatComposeAmount(std::int64_t units, std::optional<std::string_view> currency) {
  return formatComposeAmount(units, currencyDecimals(currency));
}

}  // namespace voma
