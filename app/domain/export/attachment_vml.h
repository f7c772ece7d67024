#pragma once
// The legacy drawing that shows one icon per packaged file of a sheet, and the
// worksheet's list that ties those shapes to the embedded packages.
#include <string>

#include "domain/export/xlsx_sheet_layout.h"

namespace voma {

inline constexpr int kFirstAttachmentShape = 1025;

// Shapes are numbered from 1025 in the sheet's file order (row groups, then list order).
std::string xlsxAttachmentVml(const XlsxSheet& sheet, const XlsxSheetLayout& layout);

}  // namespace voma
