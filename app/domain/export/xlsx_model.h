#pragma once
// What the xlsx writer is given: sheets of text cells, with pictures and packaged
// files placed beside some of their rows. Built and owned by the caller.
#include <set>
#include <string>
#include <vector>

namespace voma {

struct XlsxImage {
  int row = 0;            // index into the sheet's rows; 0 is the header
  std::string bytes;      // the encoded picture, stored unchanged
  std::string extension;  // "png", "jpeg" or "gif"
  int width = 0;          // pixels; below 1 when not known
  int height = 0;
};

struct XlsxAttachment {
  int row = 0;  // index into the sheet's rows; the first data row is 1
  std::string fileName;
  std::string bytes;
};

struct XlsxSheet {
  std::set<int> dateColumns;
  std::set<int> numericColumns;
  std::string name;
  std::vector<std::vector<std::string>> rows;  // row 0 is the header; "" is no cell
  std::vector<double> columnWidths;             // characters, per data column
  std::vector<XlsxImage> images;
  std::vector<XlsxAttachment> attachments;
  std::string attachmentColumnLabel;
  std::string imageColumnLabel;
};

}  // namespace voma
