#pragma once
// The xlsx workbook writer: sheets of text cells, with pictures and packaged files
// beside some rows, become the bytes of one SpreadsheetML package. A pure function
// of its input (the clock only stamps the archive's entries); run it off the UI thread.
#include <functional>
#include <string>
#include <vector>

#include "domain/export/xlsx_model.h"

namespace voma {

// progress gets fractions from 0 to 1: up to 0.5 over rows and packaged files (at
// every 256th unit and the last), up to 0.99 over the archive's entries, then 1.0.
// Throws std::invalid_argument when a file is too large to package.
std::string buildXlsx(const std::vector<XlsxSheet>& sheets, const std::function<void(double)>& progress);

}  // namespace voma
