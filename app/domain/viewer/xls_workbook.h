#pragma once
// The cell values of legacy Excel workbooks (the binary format of Excel 97 to
// 2003, in a compound file), sheet by sheet, as text: shared and inline
// strings, numbers, booleans, errors and the cached results of formulas.
// Formats, styles, merged cells and charts are not kept; numbers are written
// plainly (dates show as their serial day numbers). Like the other readers it
// never throws: damage gives fewer cells, or no workbook at all.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/viewer/page_budget.h"

namespace voma {

struct XlsSheet {
  std::string name;
  // Row by row from the first, each cell's text in UTF-8; empty cells are "".
  std::vector<std::vector<std::string>> rows;
  // Cells beyond the row or column limit were left out.
  bool truncated = false;
};

inline constexpr std::size_t kXlsMaxRows = 2000;
inline constexpr std::size_t kXlsMaxColumns = 200;
// What the whole workbook may hold, whatever its size on disk: one short
// record can name a long shared string, and every cell of a sheet's grid is
// kept even when empty. Cells past these are left out and their sheet marked.
inline constexpr std::size_t kXlsMostCells = kXlsMaxRows * kXlsMaxColumns;  // of all grids together
inline constexpr std::size_t kXlsCellTextBudget = kPageBodyBudget / 4;  // bytes of all cells' text, leaving room for the tables' markup
inline constexpr std::size_t kXlsMostSheets = 256;

// The worksheets in workbook order; none when the bytes are not a compound file
// holding a workbook of that format, or the workbook is password protected.
// Each sheet is read once, up to where the next one begins, however many
// sheet records name it; sheets past kXlsMostSheets are left out.
std::optional<std::vector<XlsSheet>> readXlsWorkbook(std::string_view bytes);

}  // namespace voma
