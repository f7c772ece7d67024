#include "domain/money/opening_amount.h"

#include <algorithm>
#include <string>

#include "domain/common/white_space.h"
#include "domain/money/currencies.h"

namespace voma {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "12", "12.", "12.5" and ".5", each with an optional sign; nothing else.
bool isPlainDecimal(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view part = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  const auto digitsOnly = [](std::string_view s) { return std::all_of(s.begin(), s.end(), isDigit); };
  return (!whole.empty() || !part.empty()) && digitsOnly(whole) && digitsOnly(part);
}

}  // namespace

std::int64_t openingUnits(std::string_view typed, std::string_view currency) {
  std::string text(trimWhiteSpace(typed));
  std::erase(text, ',');
  if (!isPlainDecimal(text)) return 0;
  const bool negative = text.front() == '-';
  if (text.front() == '-' || text.front() == '+') text.erase(0, 1);
  const std::int64_t limit = maxUnitsFor(currency);
  const std::int64_t perMajor = unitsPerMajor(currency);
  int decimals = 0;
  for (std::int64_t n = perMajor; n > 1; n /= 10) ++decimals;
  // Exact decimal arithmetic: whole units, then the decimals the currency keeps,
  // then the first digit it drops decides the rounding.
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string part = point == std::string::npos ? std::string{} : text.substr(point + 1);
  std::int64_t units = 0;  // stops growing past the limit, so it never overflows
  const auto push = [&](char digit) {
    if (units <= limit) units = units * 10 + (digit - '0');
  };
  for (char digit : whole) push(digit);
  for (int i = 0; i < decimals; ++i) push(i < static_cast<int>(part.size()) ? part[static_cast<std::size_t>(i)] : '0');
  if (static_cast<int>(part.size()) > decimals && part[static_cast<std::size_t>(decimals)] >= '5') units += 1;
  const std::int64_t magnitude = std::min(units, limit);
  return negative ? -magnitude : magnitude;
}

}  // namespace voma
