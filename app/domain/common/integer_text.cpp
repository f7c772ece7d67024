/*
 * Strips blanks, sign and hex prefix by hand, then reads the remaining digits as an unsigned
 * magnitude and applies the sign last, after the range check.
 */
#include "domain/common/integer_text.h"

#include <charconv>

namespace voma {

std::optional<std::int64_t> parseIntegerText(std::string_view text, IntegerDigits digits) {
  constexpr std::string_view kBlanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" stays decimal and fails below, because reading stops at the x.
  if (digits == IntegerDigits::decimalOrHex && text.size() > 2 && text[0] == '0' &&
      (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // Refuses a second sign, as in "--5" or "0x-5".
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(INT64_MAX);
  // The negative side reaches one further: 9223372036854775808 is refused, but with a minus it
  // gives INT64_MIN, whose magnitude has no positive int64_t form to negate.
  if (magnitude > (negative ? kMax + 1 : kMax)) return std::nullopt;
  if (negative) return magnitude == kMax + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace voma
