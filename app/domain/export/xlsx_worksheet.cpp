/*
 * Writes a worksheet row by row into one string. Each cell becomes a date, a number or a reference
 * to a shared string, and the shared tables collect the strings and decimal places on the way, to
 * be written as parts of their own afterwards. The layout must come from the same sheet, because
 * it fixes row heights, columns and file positions.
 */
#include "domain/export/xlsx_worksheet.h"

#include "domain/export/xlsx_cell_kinds.h"
#include "domain/export/xlsx_text.h"
#include "domain/export/xlsx_xml.h"

namespace voma {
namespace {

// Holds references only, so everything passed in must outlive the writer.
struct RowWriter {
  const XlsxSheet& sheet;
  const XlsxSheetLayout& layout;
  XlsxBookTables& tables;
  std::vector<std::string>& letters;
  std::string& out;

  // Column letters are computed once and cached for later rows. The returned reference may be
  // invalidated by the next call that grows the cache.
  const std::string& letter(int column) {
    while (static_cast<int>(letters.size()) <= column) letters.push_back(xlsxColumn(static_cast<int>(letters.size())));
    return letters[column];
  }

  void cell(int row, int column, const std::string& text, bool objects) {
    if (text.empty()) return;
    const std::string ref = letter(column) + std::to_string(row + 1);
    if (row > 0 && sheet.dateColumns.contains(column)) {
      // Text that is no date falls through to the number check and then to a shared string, so
      // nothing is lost. The header row skips both checks.
      if (const auto serial = xlsxDateSerial(text)) {
        out += "<c r=\"" + ref + "\" s=\"" + (objects ? "4" : "3") + "\"><v>" + std::to_string(*serial) + "</v></c>";
        return;
      }
    }
    if (row > 0 && sheet.numericColumns.contains(column)) {
      if (const auto places = xlsxNumberPlaces(text)) {
        const int style = tables.decimals.styleFor(*places) + (objects ? 1 : 0);
        // The text goes in unescaped because xlsxNumberPlaces admits only digits, a leading minus
        // and one point. "0.10" keeps its last zero through a two-place style.
        out += "<c r=\"" + ref + "\" t=\"n\" s=\"" + std::to_string(style) + "\"><v>" + text + "</v></c>";
        return;
      }
    }
    const int index = tables.strings.indexOf(text);
    const char* style = nullptr;
    if (row == 0) {
      // The style numbers are positions in the cellXfs list of xlsxStylesXml and must change
      // together with it.
      style = "1";
    } else if (layout.attachmentColumns > 0 && column >= layout.firstAttachmentColumn) {
      style = "5";
    } else if (objects) {
      style = "2";
    }
    out += "<c r=\"" + ref + "\" t=\"s\"";
    if (style) out += std::string(" s=\"") + style + "\"";
    out += "><v>" + std::to_string(index) + "</v></c>";
  }

  void row(int index) {
    const bool objects = layout.carriesObjects(index);
    out += "<row r=\"" + std::to_string(index + 1) + "\"";
    // 78 points are 104 pixels, the height XlsxSheetLayout::rowTop assumes for such rows.
    if (objects) out += " ht=\"78.0\" customHeight=\"1\"";
    out += ">";
    const auto& texts = sheet.rows[index];
    // Cells must be written in ascending column order: data first, then the columns to its right.
    // No row has more texts than dataColumns, so the two never overlap.
    for (std::size_t k = 0; k < texts.size(); ++k) cell(index, static_cast<int>(k), texts[k], objects);
    if (index == 0) {
      if (layout.pictureColumns > 0) cell(0, layout.dataColumns, sheet.imageColumnLabel, objects);
      if (layout.attachmentColumns > 0) cell(0, layout.firstAttachmentColumn, sheet.attachmentColumnLabel, objects);
    } else if (const auto files = layout.attachmentsByRow.find(index); files != layout.attachmentsByRow.end()) {
      int column = layout.firstAttachmentColumn;
      // Files of one row take neighbouring columns, in list order.
      for (int file : files->second) cell(index, column++, sheet.attachments[file].fileName, objects);
    }
    out += "</row>";
  }
};

std::string columnsXml(const XlsxSheet& sheet, const XlsxSheetLayout& layout) {
  std::string x;
  // Widths beyond the data columns are ignored, as they would otherwise overlap the picture
  // columns.
  const int sized = std::min(layout.dataColumns, static_cast<int>(sheet.columnWidths.size()));
  for (int k = 0; k < sized; ++k) {
    const std::string n = std::to_string(k + 1);
    x += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + xlsxDecimal(sheet.columnWidths[k]) +
         "\" customWidth=\"1\"/>";
  }
  if (layout.pictureColumns > 0) {
    // 15 characters are 15 * 7 + 5 = 110 pixels and the 20 below are 145, matching
    // kPictureColumnPixels and kAttachmentColumnPixels.
    x += "<col min=\"" + std::to_string(layout.dataColumns + 1) + "\" max=\"" +
         std::to_string(layout.dataColumns + layout.pictureColumns) + "\" width=\"15.0\" customWidth=\"1\"/>";
  }
  if (layout.attachmentColumns > 0) {
    x += "<col min=\"" + std::to_string(layout.firstAttachmentColumn + 1) + "\" max=\"" +
         std::to_string(layout.firstAttachmentColumn + layout.attachmentColumns) +
         "\" width=\"20\" customWidth=\"1\"/>";
  }
  // The format does not allow an empty cols element, so it is left out altogether.
  return x.empty() ? x : "<cols>" + x + "</cols>";
}

}  // namespace

int XlsxSharedStrings::indexOf(const std::string& text) {
  auto [at, added] = index_.try_emplace(text, static_cast<int>(order_.size()));
  // order_ points at the key stored in index_, so that key must stay in place. A known text
  // returns its earlier index and adds nothing.
  if (added) order_.push_back(&at->first);
  return at->second;
}

std::optional<std::string> xlsxFilterRange(const XlsxSheet& sheet) {
  if (sheet.rows.empty() || sheet.rows.front().empty()) return std::nullopt;
  // The header's width decides, so picture and file columns stay outside the filter: 9 headers and
  // 31 rows give "A1:I31".
  return "A1:" + xlsxColumn(static_cast<int>(sheet.rows.front().size()) - 1) + std::to_string(sheet.rows.size());
}

std::string xlsxWorksheetXml(const XlsxSheet& sheet, const XlsxSheetLayout& layout, XlsxBookTables& tables,
                             const std::string& tail, const std::function<void()>& rowDone) {
  std::string out = std::string(kXmlDeclaration) + "<worksheet xmlns=\"" + std::string(kMainNs) + "\" xmlns:r=\"" +
                    std::string(kRelNs) + "\">";
  // Freezes the header row. The default height of 15 points is the 20 pixels rowTop counts for a
  // plain row.
  out += "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
         "state=\"frozen\"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
  out += columnsXml(sheet, layout);
  out += "<sheetData>";
  std::vector<std::string> letters;
  RowWriter writer{sheet, layout, tables, letters, out};
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    writer.row(static_cast<int>(r));
    // Called after every row, the header included; an empty function would throw here.
    rowDone();
  }
  out += "</sheetData>";
  if (const auto range = xlsxFilterRange(sheet)) out += "<autoFilter ref=\"" + *range + "\"/>";
  // The tail is inserted as finished XML. The format fixes the order of elements, so it may hold
  // only those allowed after autoFilter.
  out += tail;
  return out + "</worksheet>";
}

}  // namespace voma
