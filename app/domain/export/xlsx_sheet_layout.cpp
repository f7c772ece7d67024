/*
 * Computes a sheet's geometry once, so that cells, pictures and packaged files agree on their
 * places. Data columns come first, then picture columns, then attachment columns, and the pixel
 * figures mirror the row heights and column widths the worksheet writer sets.
 */
#include "domain/export/xlsx_sheet_layout.h"

#include <algorithm>
#include <cmath>

namespace voma {
namespace {

template <typename Item>
std::vector<std::vector<int>> groupByRow(const std::vector<Item>& items) {
  std::vector<std::vector<int>> groups;
  std::map<int, std::size_t> groupOfRow;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // groups.size() is the index the new group will get, so it must be appended right after a
    // successful insert. Items on rows 3, 1, 3 give the groups {0, 2} and {1}.
    auto [at, added] = groupOfRow.try_emplace(items[i].row, groups.size());
    if (added) groups.emplace_back();
    groups[at->second].push_back(static_cast<int>(i));
  }
  return groups;
}

int largestGroup(const std::vector<std::vector<int>>& groups) {
  std::size_t most = 0;
  for (const auto& g : groups) most = std::max(most, g.size());
  return static_cast<int>(most);
}

}  // namespace

bool XlsxSheetLayout::carriesObjects(int row) const {
  // Relies on objectRows being sorted, which layoutSheet ensures.
  return std::binary_search(objectRows.begin(), objectRows.end(), row);
}

long XlsxSheetLayout::rowTop(int row) const {
  const auto above = std::lower_bound(objectRows.begin(), objectRows.end(), row) - objectRows.begin();
  // An object row is 84 pixels taller than a plain one. With objects on rows 2 and 5, row 3 has
  // one above it: 60 + 84 = 144.
  return 20L * row + 84L * above;
}

XlsxSheetLayout layoutSheet(const XlsxSheet& sheet) {
  XlsxSheetLayout layout;
  for (const auto& row : sheet.rows) layout.dataColumns = std::max(layout.dataColumns, static_cast<int>(row.size()));
  layout.imageGroups = groupByRow(sheet.images);
  layout.attachmentGroups = groupByRow(sheet.attachments);
  layout.pictureColumns = largestGroup(layout.imageGroups);
  layout.attachmentColumns = largestGroup(layout.attachmentGroups);
  layout.firstAttachmentColumn = layout.dataColumns + layout.pictureColumns;
  for (const auto& group : layout.attachmentGroups) {
    // A group is created together with its first item, so front() is valid.
    layout.attachmentsByRow[sheet.attachments[group.front()].row] = group;
  }
  for (const auto& image : sheet.images) layout.objectRows.push_back(image.row);
  for (const auto& file : sheet.attachments) layout.objectRows.push_back(file.row);
  std::sort(layout.objectRows.begin(), layout.objectRows.end());
  // A row with several objects was added several times; rowTop would count it more than once
  // without this, and unique needs the sort before it.
  layout.objectRows.erase(std::unique(layout.objectRows.begin(), layout.objectRows.end()), layout.objectRows.end());
  for (int k = 0; k < layout.dataColumns; ++k) {
    const bool sized = k < static_cast<int>(sheet.columnWidths.size());
    // A width of 10 characters gives 75 pixels; columns without a given width count as 64.
    layout.dataPixelWidth += sized ? static_cast<long>(std::floor(sheet.columnWidths[k] * 7 + 5)) : 64;
  }
  return layout;
}

}  // namespace voma
