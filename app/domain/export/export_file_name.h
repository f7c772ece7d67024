#pragma once
// The name the save dialog suggests for an exported workbook.
#include <string>

#include "domain/export/export_ranges.h"

namespace voma {

// "Home-20250301-20250331.xlsx": the book's name, the first and the last day of
// the range; characters Windows refuses in file names (and NUL) become "_".
std::string exportFileName(const std::string& bookName, const ExportRange& range);

}  // namespace voma
