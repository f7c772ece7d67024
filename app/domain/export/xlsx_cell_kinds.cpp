/*
 * Classifies cell text by strict pattern checks, so that the worksheet writer can fall back to
 * plain text whenever a function returns none. Neither function trims or repairs its input.
 */
#include "domain/export/xlsx_cell_kinds.h"

#include <chrono>

namespace voma {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text) {
  // Empty text counts as not numeric, which is what rejects "-", ".5" and "5." in
  // xlsxNumberPlaces.
  if (text.empty()) return false;
  for (char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// Expects digits already checked by allDigits, and few enough to fit an int; the date parser
// passes at most four.
int number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

std::optional<long> xlsxDateSerial(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = text.substr(0, 4), month = text.substr(5, 2), day = text.substr(8, 2);
  if (!allDigits(year) || !allDigits(month) || !allDigits(day)) return std::nullopt;
  using namespace std::chrono;
  // Adding months and days as offsets from January and from the first makes them roll over:
  // "2024-13-01" becomes 2025-01-01.
  const year_month firstMonth = std::chrono::year{number(year)} / January + months{number(month) - 1};
  const sys_days date = sys_days{firstMonth / 1} + days{number(day) - 1};
  const sys_days origin = sys_days{std::chrono::year{1899} / December / 30};
  return static_cast<long>((date - origin).count());
}

std::optional<int> xlsxNumberPlaces(std::string_view text) {
  if (!text.empty() && text[0] == '-') text.remove_prefix(1);
  const auto point = text.find('.');
  if (point == std::string_view::npos) {
    if (!allDigits(text)) return std::nullopt;
    return 0;
  }
  // The split is at the first point, so "1.2.3" leaves "2.3" as fraction and is refused.
  const auto whole = text.substr(0, point), fraction = text.substr(point + 1);
  if (!allDigits(whole) || !allDigits(fraction)) return std::nullopt;
  return static_cast<int>(fraction.size());
}

}  // namespace voma
