#pragma once
// Workbooks made to multiply: a few dozen KiB that unpack to parts at the reader's
// limit, each shaped to make a careless reader copy, loop or wait. Shared by the
// reader's bounded tests and its benchmark.
#include <cstdio>
#include <string>
#include <string_view>

#include "domain/ai/spreadsheet_csv.h"
#include "domain/ai/tests/xlsx_fixture.h"
#include "domain/ai/xlsx_cells.h"

namespace voma::test {

// A part's filling, leaving room for the XML around it within the limit.
inline constexpr std::size_t kHostileFill = kXlsxPartLimit - 4096;

// As many whole pieces as fit in bytes, made by doubling: tests build these in
// unoptimised builds, where appending millions of pieces one by one takes seconds.
inline std::string repeated(std::string_view piece, std::size_t bytes) {
  const std::size_t count = bytes / piece.size();
  std::string text;
  text.reserve(count * piece.size());
  if (count > 0) text = piece;
  while (text.size() * 2 <= count * piece.size()) text += text;
  text.append(text, 0, count * piece.size() - text.size());
  return text;
}

inline std::string sheetOf(const std::string& cells) {
  return "<worksheet><sheetData>" + cells + "</sheetData></worksheet>";
}

// One shared string at the part limit, named by `cells` cells of column A.
inline std::string hugeSharedStringWorkbook(int cells) {
  std::string named;
  for (int i = 1; i <= cells; ++i) named += "<c r=\"A" + std::to_string(i) + "\" t=\"s\"><v>0</v></c>";
  return zipOf({{"xl/sharedStrings.xml", "<sst><si><t>" + std::string(kHostileFill, 'x') + "</t></si></sst>"},
                {"xl/worksheets/sheet1.xml", sheetOf(named)}});
}

// Millions of empty shared strings, then "end", which the only cell names.
inline std::string tinySharedStringsWorkbook() {
  const std::string piece = "<si><t/></si>";
  const std::string strings = repeated(piece, kHostileFill);
  const std::string last = std::to_string(strings.size() / piece.size());
  return zipOf({{"xl/sharedStrings.xml", "<sst>" + strings + "<si><t>end</t></si></sst>"},
                {"xl/worksheets/sheet1.xml", sheetOf("<c r=\"A1\" t=\"s\"><v>" + last + "</v></c>")}});
}

// Two tiny cells a row on every row of the sheet, last row first: the reader must
// keep the first rows without keeping all.
inline std::string tinyCellsBackwardsWorkbook() {
  std::string cells;
  cells.reserve(kHostileFill);
  char row[64];
  for (int at = kXlsxLastRow; at > 0 && cells.size() + sizeof row < kHostileFill; --at) {
    const int length = std::snprintf(row, sizeof row, "<c r=\"A%d\"><v>1</v></c><c r=\"B%d\"><v>2</v></c>", at, at);
    cells.append(row, static_cast<std::size_t>(length));
  }
  return zipOf({{"xl/worksheets/sheet1.xml", sheetOf(cells)}});
}

// One inline cell of nothing but "&lt;".
inline std::string entityCellWorkbook() {
  return zipOf({{"xl/worksheets/sheet1.xml",
                 sheetOf("<c r=\"A1\" t=\"inlineStr\"><is><t>" + repeated("&lt;", kHostileFill) + "</t></is></c>")}});
}

// One cell, then millions of cell openings that one far "/>" closes.
inline std::string openingsWorkbook() {
  return zipOf({{"xl/worksheets/sheet1.xml", sheetOf("<c r=\"A1\"><v>1</v></c>" + repeated("<c", kHostileFill) + "/>")}});
}

}  // namespace voma::test
