#pragma once
// The workbook's styles part and the number formats its number cells share.
#include <string>
#include <vector>

namespace voma {

// The distinct counts of decimal places met in number cells, in order of first use.
// Entry j with p places owns number format 165 + p and cell styles 6 + 2j, 7 + 2j.
class XlsxDecimals {
 public:
  // The plain cell style for numbers with these places (the top-aligned one is + 1).
  int styleFor(int places);
  const std::vector<int>& places() const { return places_; }

 private:
  std::vector<int> places_;
};

std::string xlsxStylesXml(const XlsxDecimals& decimals);

}  // namespace voma
