#pragma once
// The text of an xlsx workbook's parts read without an XML parser: the shared
// strings and the cells of one worksheet, by their plain tags. Styles, number
// formats and formulas are not read (a formula's cached value is).
//
// A small workbook can name one huge shared string from thousands of cells, or
// hold millions of tiny cells: nothing here copies a string per cell, and the
// reader keeps only as many cells as its caller can use.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace voma {

inline constexpr int kXlsxLastColumn = 16'384;  // XFD
inline constexpr int kXlsxLastRow = 1'048'576;
// A cell's own text, not a shared string.
inline constexpr std::int32_t kXlsxOwnText = -1;

// One cell as the worksheet stores it: its place, and either the index of a
// shared string or its own text, still escaped, inside the worksheet's text.
struct XlsxCell {
  int row = 0;
  int column = 0;  // from 0
  std::uint32_t order = 0;  // among the worksheet's cells: a later one at the same place wins
  std::int32_t shared = kXlsxOwnText;
  std::string_view raw;  // the own text; empty for a shared string
};

struct XlsxSheetCells {
  // In row, then column order; one per place.
  std::vector<XlsxCell> cells;
  // The largest column index plus one over every cell of the sheet, kept or not.
  int widest = 0;
  bool any = false;      // the sheet stores at least one cell
  bool dropped = false;  // cells past the first `keep` places were left out
};

// The sheet's cells at its first `keep` places in row, then column order (cells
// outside the sheet's largest size are left out). The views point into xml.
XlsxSheetCells xlsxCells(std::string_view xml, std::size_t keep);

// The shared strings at the given indices (ascending, without repeats), in that
// order; an index past the list gives the empty text. Each is cut after maxBytes.
std::vector<std::string> xlsxSharedStrings(std::string_view xml, const std::vector<std::int32_t>& indices,
                                           std::size_t maxBytes);

// "&lt;", "&gt;", "&quot;", "&apos;", then "&amp;": no other entity is decoded.
std::string xlsxXmlText(std::string_view text);
// At most the first maxBytes of xlsxXmlText(text), with only as much of a huge
// text unescaped as that takes.
std::string xlsxXmlTextPrefix(std::string_view text, std::size_t maxBytes);

}  // namespace voma
