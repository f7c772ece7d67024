#pragma once
// Where a sheet's columns, object rows, pictures and packaged files fall.
#include <map>
#include <vector>

#include "domain/export/xlsx_model.h"

namespace voma {

struct XlsxSheetLayout {
  int dataColumns = 0;            // v: the most texts in any row, header included
  int pictureColumns = 0;         // w: the most pictures beside one row
  int attachmentColumns = 0;      // d: the most packaged files beside one row
  int firstAttachmentColumn = 0;  // c = v + w
  long dataPixelWidth = 0;        // S: the data columns' widths in pixels
  std::vector<int> objectRows;    // rows that carry pictures or files, ascending
  // Indexes into images / attachments, by row in order of first mention, then list order.
  std::vector<std::vector<int>> imageGroups;
  std::vector<std::vector<int>> attachmentGroups;
  std::map<int, std::vector<int>> attachmentsByRow;

  bool carriesObjects(int row) const;
  // Pixel top of a row: 104 for each row above it that carries objects, else 20.
  long rowTop(int row) const;
};

XlsxSheetLayout layoutSheet(const XlsxSheet& sheet);

inline constexpr int kPictureColumnPixels = 110;
inline constexpr int kAttachmentColumnPixels = 145;

}  // namespace voma
