/*
 * Splits a version into four digit runs and compares them as text, so no number is converted to an
 * integer type. partsOf is the one parser: isAppVersion reports whether it succeeded, while
 * compareAppVersions goes through validParts and throws for a malformed side. The parts are views
 * into the caller's text and must not outlive it.
 */
#include "domain/update/app_version.h"

#include <array>
#include <optional>

#include "domain/update/update_failure.h"

namespace voma {
namespace {

using VersionParts = std::array<std::string_view, 4>;

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The four digit runs, split at ".", "." "." and "+" in that order.
std::optional<VersionParts> partsOf(std::string_view version) {
  VersionParts parts;
  const char separators[] = {'.', '.', '+'};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t at = version.find(separators[i]);
    if (at == std::string_view::npos) return std::nullopt;
    parts[i] = version.substr(0, at);
    version.remove_prefix(at + 1);
  }
  parts[3] = version;
  for (std::string_view part : parts) {
    if (!allDigits(part)) return std::nullopt;
  }
  return parts;
}

VersionParts validParts(std::string_view version) {
  const auto parts = partsOf(version);
  if (!parts) throw UpdateFailure("Invalid app version");
  return *parts;
}

// Compares two digit runs as the numbers they write, whatever their length.
int compareNumbers(std::string_view a, std::string_view b) {
  const auto significant = [](std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
  };
  a = significant(a);
  b = significant(b);
  // Without leading zeros the longer run is the larger number, and runs of equal length sort as
  // text: "007" becomes "7", which is below "10". Zero becomes the empty run.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

bool isAppVersion(std::string_view version) { return partsOf(version).has_value(); }

int compareAppVersions(std::string_view a, std::string_view b) {
  const VersionParts left = validParts(a);
  const VersionParts right = validParts(b);
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (const int order = compareNumbers(left[i], right[i]); order != 0) return order;
  }
  return 0;
}

std::string displayAppVersion(std::string_view version) {
  return std::string(version.substr(0, version.find('+')));
}

}  // namespace voma
