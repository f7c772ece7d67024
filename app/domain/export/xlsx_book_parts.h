#pragma once
// The workbook-wide parts: shared strings, the workbook with its filter names, its
// relationships, the package relationships and the content types.
#include <string>
#include <vector>

#include "domain/export/xlsx_model.h"
#include "domain/export/xlsx_worksheet.h"

namespace voma {

std::string xlsxSharedStringsXml(const XlsxSharedStrings& strings);
std::string xlsxWorkbookXml(const std::vector<XlsxSheet>& sheets);
std::string xlsxWorkbookRelationshipsXml(std::size_t sheetCount);
std::string xlsxPackageRelationshipsXml();
std::string xlsxContentTypesXml(std::size_t sheetCount, int drawingCount);

}  // namespace voma
