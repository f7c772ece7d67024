/*
 * Builds and reads dash-separated ids: localId joins prefix, number and device id, idNumber takes
 * the number back out, and liftOverIdNumber uses it to keep a counter above the ids it is shown.
 * Text that yields no number gives nullopt, and the counter then stays as it is.
 */
#include "state/identifiers.h"

#include <algorithm>
#include <regex>

#include "domain/common/integer_text.h"

namespace voma {

bool isDeviceId(std::string_view id) {
  static const std::regex pattern("^d[0-9a-fA-F]{8,}$");
  return std::regex_match(id.begin(), id.end(), pattern);
}

std::optional<std::int64_t> parseIntegerLiteral(std::string_view text) {
  return parseIntegerText(text, IntegerDigits::decimalOrHex);
}

std::optional<std::int64_t> idNumber(std::string_view id) {
  const auto firstDash = id.find('-');
  if (firstDash == std::string_view::npos) return std::nullopt;
  const auto rest = id.substr(firstDash + 1);
  // Without a second dash the inner find gives npos and substr takes the whole rest;
  // "tx-106-d01234567" leaves "106".
  return parseIntegerLiteral(rest.substr(0, rest.find('-')));
}

std::string localId(std::string_view prefix, std::int64_t number, std::string_view deviceId) {
  std::string id = std::string(prefix) + "-" + std::to_string(number);
  if (isDeviceId(deviceId)) id += "-" + std::string(deviceId);
  return id;
}

std::string drawBookIdCharacters(const std::function<std::uint8_t()>& randomByte) {
  static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (;;) {
    std::string characters;
    while (characters.size() < 5) {
      const std::uint8_t byte = randomByte();
      if (byte >= 252) continue;  // 252 is the largest multiple of 36 that fits a byte
      characters += kAlphabet[byte % kAlphabet.size()];
    }
    // A draw such as "40718" would read as a number in idNumber, so all five characters are drawn
    // again.
    if (!parseIntegerLiteral(characters)) return characters;
  }
}

void liftOverIdNumber(std::int64_t& above, std::string_view id) {
  const auto number = idNumber(id);
  if (number && *number < INT64_MAX) above = std::max(above, *number + 1);
}

}  // namespace voma
