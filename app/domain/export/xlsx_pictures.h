#pragma once
// A sheet's pictures: their media parts, the drawing that anchors them beside
// their rows, and its relationships.
#include <string>
#include <vector>

#include "domain/export/xlsx_relationships.h"
#include "domain/export/xlsx_sheet_layout.h"
#include "domain/export/zip_parts.h"

namespace voma {

struct XlsxPictureSize {
  int width = 0;
  int height = 0;
  bool operator==(const XlsxPictureSize&) const = default;
};

// The shown size: proportions kept within a 96-pixel square; 96 × 96 when unknown.
XlsxPictureSize xlsxFitPicture(int width, int height);

struct XlsxDrawing {
  std::vector<ZipPart> media;  // "xl/media/image<n>.<extension>", in drawing order
  std::string xml;
  std::vector<XlsxRelationship> relationships;
};

// pictureCounter counts the workbook's pictures; it is advanced by this sheet's.
XlsxDrawing xlsxPictureDrawing(const XlsxSheet& sheet, const XlsxSheetLayout& layout, int& pictureCounter);

}  // namespace voma
