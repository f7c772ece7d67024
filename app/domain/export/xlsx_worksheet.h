#pragma once
// A worksheet part: frozen header, column widths, cells typed as dates, numbers
// or shared texts, the filter over the header's columns.
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/export/xlsx_sheet_layout.h"
#include "domain/export/xlsx_styles.h"

namespace voma {

// Every text written as a text cell, once each, in order of first use.
class XlsxSharedStrings {
 public:
  int indexOf(const std::string& text);
  const std::vector<const std::string*>& texts() const { return order_; }

 private:
  std::unordered_map<std::string, int> index_;
  std::vector<const std::string*> order_;
};

// What the workbook's sheets share.
struct XlsxBookTables {
  XlsxSharedStrings strings;
  XlsxDecimals decimals;
};

// "A1:" and the header's last cell column with the row count; none without a header.
std::optional<std::string> xlsxFilterRange(const XlsxSheet& sheet);

// tail: the elements after the filter (drawing, legacy drawing, OLE objects).
// rowDone is called after each row.
std::string xlsxWorksheetXml(const XlsxSheet& sheet, const XlsxSheetLayout& layout, XlsxBookTables& tables,
                             const std::string& tail, const std::function<void()>& rowDone);

}  // namespace voma
