/*
 * Reduces typed text to plain digits with at most one point, as text throughout, so no precision
 * is lost to a floating-point value. plainTypedDecimal leaves the meaning of commas to decimalOf,
 * which asks ungroupedWhole whether they group thousands and otherwise may take a single one as
 * the decimal mark.
 */
#include "domain/amounts/typed_decimal.h"

#include <algorithm>
#include <vector>

namespace voma {
namespace {

// True for an empty text too, which lets ".5" through without an integer part.
bool onlyDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty pieces are kept and a text without the mark is one piece, so ",500" yields an empty lead
// that ungroupedWhole can refuse.
std::vector<std::string_view> piecesBetween(std::string_view text, char mark) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark)) {
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  pieces.push_back(text);
  return pieces;
}

// The integer part with its commas taken out, when they group it by thousands. A
// lead of 0 is never grouped, so "0,138" cannot be read as a hundred and thirty-eight.
std::optional<std::string> ungroupedWhole(std::string_view whole) {
  const std::vector<std::string_view> groups = piecesBetween(whole, ',');
  std::string digits;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::string_view group = groups[i];
    const bool sized = i == 0 ? !group.empty() && group.size() <= 3 && group.front() != '0' : group.size() == 3;
    // Sizes count only when there is a comma: "1500" and "012" pass as single groups, and so does
    // an empty integer part.
    if (!onlyDigits(group) || (groups.size() > 1 && !sized)) return std::nullopt;
    digits += group;
  }
  return digits;
}

std::optional<std::string> decimalOf(std::string_view text) {
  const auto commas = std::count(text.begin(), text.end(), ',');
  const std::size_t point = text.find('.');
  // "1,5000" fails as grouping because its second group has four digits, so it becomes "1.5000";
  // "1,500" passes and goes on below as 1500.
  if (commas == 1 && point == std::string_view::npos && !ungroupedWhole(text)) {
    const std::size_t comma = text.find(',');
    const std::string_view before = text.substr(0, comma);
    const std::string_view after = text.substr(comma + 1);
    if (!onlyDigits(before) || !onlyDigits(after)) return std::nullopt;
    return std::string(before) + "." + std::string(after);
  }
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  const std::optional<std::string> digits = ungroupedWhole(whole);
  if (!digits || !onlyDigits(fraction)) return std::nullopt;
  return fraction.empty() ? *digits : *digits + "." + std::string(fraction);
}

}  // namespace

std::optional<std::string> plainTypedDecimal(std::string_view text) {
  std::optional<std::string> plain = decimalOf(text);
  // Texts such as "" and "," get through decimalOf as "" and ".", so at least one digit is
  // demanded here.
  if (!plain || !std::any_of(plain->begin(), plain->end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return plain;
}

}  // namespace voma
