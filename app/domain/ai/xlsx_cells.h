#pragma once
// The text of an xlsx workbook's parts read without an XML parser: the shared
// strings and the cells of one worksheet, by their plain tags. Styles, number
// formats and formulas are not read (a formula's cached value is).
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace voma {

// Row number, then column index from 0.
using XlsxCells = std::map<int, std::map<int, std::string>>;

inline constexpr int kXlsxLastColumn = 16'384;  // XFD
inline constexpr int kXlsxLastRow = 1'048'576;

std::vector<std::string> xlsxSharedStrings(std::string_view xml);
// Cells outside the sheet's largest size are left out; a later cell at the same
// place replaces an earlier one.
XlsxCells xlsxCells(std::string_view xml, const std::vector<std::string>& shared);
// "&lt;", "&gt;", "&quot;", "&apos;", then "&amp;": no other entity is decoded.
std::string xlsxXmlText(std::string_view text);

}  // namespace voma
