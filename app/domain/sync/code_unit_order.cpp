#include "domain/sync/code_unit_order.h"

#include <algorithm>

namespace voma {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }
bool startsSupplementary(unsigned char lead) { return lead >= 0xf0; }
// U+E000..U+FFFF: above the surrogates in UTF-16, below four-byte forms in UTF-8.
bool startsHighBmp(unsigned char lead) { return lead == 0xee || lead == 0xef; }

}  // namespace

bool codeUnitLess(std::string_view a, std::string_view b) {
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (ib == b.end()) return false;
  if (ia == a.end()) return true;
  // The texts agree up to here, so the differing characters start at the same byte.
  std::size_t at = static_cast<std::size_t>(ia - a.begin());
  while (at > 0 && isContinuation(static_cast<unsigned char>(a[at]))) --at;
  const auto leadA = static_cast<unsigned char>(a[at]);
  const auto leadB = static_cast<unsigned char>(b[at]);
  if (startsSupplementary(leadA) && startsHighBmp(leadB)) return true;
  if (startsHighBmp(leadA) && startsSupplementary(leadB)) return false;
  return static_cast<unsigned char>(*ia) < static_cast<unsigned char>(*ib);
}

}  // namespace voma
