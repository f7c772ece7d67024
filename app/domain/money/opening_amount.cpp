/*
 * Reads the typed text as decimal digits and builds the minor units in integers, so no binary
 * fraction can shift a cent. The sign comes off first, plainTypedDecimal normalises the rest, and
 * the digits before and after its point are then appended one by one.
 */
#include "domain/money/opening_amount.h"

#include <string>

#include "domain/common/white_space.h"
#include "domain/money/currencies.h"

namespace voma {
namespace {

OpeningAmount refused(TypedNumberFault fault) { return {0, fault}; }

}  // namespace

OpeningAmount readOpeningAmount(std::string_view typed, std::string_view currency) {
  std::string_view text = trimWhiteSpace(typed);
  if (text.empty()) return {};
  const bool negative = text.front() == '-';
  if (text.front() == '-' || text.front() == '+') text.remove_prefix(1);
  const std::optional<std::string> plain = plainTypedDecimal(text);
  if (!plain) return refused(TypedNumberFault::unreadable);
  const std::size_t point = plain->find('.');
  const std::string whole = plain->substr(0, point);
  const std::string part = point == std::string::npos ? std::string{} : plain->substr(point + 1);
  const int decimals = currencyDecimals(currency);
  // Zeros beyond the currency's decimals lose nothing: with two decimals "1.500" passes and
  // "1.505" is refused.
  if (part.find_first_not_of('0', static_cast<std::size_t>(decimals)) != std::string::npos) {
    return refused(TypedNumberFault::tooManyDecimals);
  }
  // Exact decimal arithmetic that stops growing past the limit, so it never overflows.
  const std::int64_t limit = maxUnitsFor(currency);
  std::int64_t units = 0;
  const auto push = [&](char digit) {
    if (units <= limit) units = units * 10 + (digit - '0');
  };
  for (char digit : whole) push(digit);
  // Missing decimals count as zeros: "1.5" with two decimals grows 1, 15, 150.
  for (int i = 0; i < decimals; ++i) push(i < static_cast<int>(part.size()) ? part[static_cast<std::size_t>(i)] : '0');
  if (units > limit) return refused(TypedNumberFault::tooLarge);
  return {negative ? -units : units, std::nullopt};
}

}  // namespace voma
