/*
 * Joins the book's name with the range's first and last day and replaces characters one for one,
 * so a book named "A/B" gives a name starting with "A_B-".
 */
#include "domain/export/export_file_name.h"

#include <cstdio>
#include <string_view>

namespace voma {
namespace {

std::string compact(const ExportDay& day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", day.year, day.month, day.day);
  return text;
}

}  // namespace

std::string exportFileName(const std::string& bookName, const ExportRange& range) {
  std::string name = bookName + "-" + compact(exportDayOf(range.start)) + "-" + compact(exportLastDay(range.end)) + ".xlsx";
  constexpr std::string_view kRefused("<>:\"/\\|?*", 9);
  for (char& each : name) {
    // NUL is tested separately because it is not in the list.
    if (each == '\0' || kRefused.find(each) != std::string_view::npos) each = '_';
  }
  return name;
}

}  // namespace voma
