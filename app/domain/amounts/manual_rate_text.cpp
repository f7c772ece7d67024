#include "domain/amounts/manual_rate_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "domain/common/white_space.h"

namespace voma {
namespace {

bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::vector<std::string_view> splitOn(std::string_view text, char mark) {
  std::vector<std::string_view> parts;
  for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark)) {
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  parts.push_back(text);
  return parts;
}

// The integer part with its commas taken out, when they group it by thousands.
std::optional<std::string> ungrouped(std::string_view whole) {
  const std::vector<std::string_view> groups = splitOn(whole, ',');
  std::string digits;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const bool sized = i == 0 ? !groups[i].empty() && groups[i].size() <= 3 : groups[i].size() == 3;
    if (!allDigits(groups[i]) || (groups.size() > 1 && !sized)) return std::nullopt;
    digits += groups[i];
  }
  return digits;
}

// The text in plain decimal form: digits, at most one point, no commas.
std::optional<std::string> plainDecimal(std::string_view text) {
  const auto commas = std::count(text.begin(), text.end(), ',');
  const std::size_t point = text.find('.');
  if (commas == 1 && point == std::string_view::npos) {
    const std::size_t comma = text.find(',');
    const std::string_view after = text.substr(comma + 1);
    const std::string_view before = text.substr(0, comma);
    if (!(after.size() == 3 && allDigits(after))) {
      if (!allDigits(before) || !allDigits(after)) return std::nullopt;
      return std::string(before) + "." + std::string(after);
    }
  }
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  const std::optional<std::string> digits = ungrouped(whole);
  if (!digits || !allDigits(fraction)) return std::nullopt;
  return fraction.empty() ? *digits : *digits + "." + std::string(fraction);
}

}  // namespace

std::optional<double> parseManualRate(std::string_view text) {
  const std::string_view trimmedText = trimWhiteSpace(text);
  if (trimmedText.empty()) return std::nullopt;
  const std::optional<std::string> plain = plainDecimal(trimmedText);
  if (!plain) return std::nullopt;
  if (!std::any_of(plain->begin(), plain->end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    return std::nullopt;
  }
  const double value = std::strtod(plain->c_str(), nullptr);
  if (!std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

}  // namespace voma
