/*
 * Sorts file names by their ending and gives the MIME type to send with them. Names are lowercased
 * first, so the endings listed here must be lowercase too.
 */
#include "domain/ai/ai_files.h"

#include <array>

#include "domain/common/text_fold.h"

namespace voma {
namespace {

// The size test comes first because a name shorter than the ending would make the subtraction wrap
// around and substr throw.
bool endsWith(std::string_view name, std::string_view ending) {
  return name.size() >= ending.size() && name.substr(name.size() - ending.size()) == ending;
}

}  // namespace

bool aiImageFile(std::string_view name) {
  const std::string lower = lowerText(name);
  for (std::string_view ending : {".png", ".jpg", ".jpeg", ".webp", ".gif", ".heic", ".heif"}) {
    if (endsWith(lower, ending)) return true;
  }
  return false;
}

bool aiPdfFile(std::string_view name) { return endsWith(lowerText(name), ".pdf"); }

std::string aiMime(std::string_view name) {
  const std::string lower = lowerText(name);
  // Each ending has its dot only at the front, so no entry can match in place of another and their
  // order is free.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kTypes{{
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".gif", "image/gif"},
      {".heic", "image/heic"},
      {".heif", "image/heic"},
      {".pdf", "application/pdf"},
      {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {".csv", "text/csv"},
      {".tsv", "text/tab-separated-values"},
  }};
  for (const auto& [ending, mime] : kTypes) {
    if (endsWith(lower, ending)) return std::string(mime);
  }
  // Names with an unlisted ending, or none, count as plain text.
  return "text/plain";
}

}  // namespace voma
