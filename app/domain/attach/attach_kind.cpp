/*
 * Classifies attachments by file name and MIME type alone, using tables and substring tests on
 * lower-cased text; file contents are not read. The extension from shareExtOf feeds the MIME
 * lookup, the kind and the two yes-or-no checks, and icon and tint then follow from the kind. The
 * extension lists here and in the header are independent, so a new extension has to be added to
 * each one that concerns it.
 */
#include "domain/attach/attach_kind.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace voma {
namespace {

// The array size must match the rows. A size too large would leave pairs with an empty extension,
// and those would match names that have none and give them an empty MIME type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kMimes{{
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"heic", "image/heic"},
    {"heif", "image/heic"},
    {"webp", "image/webp"},
    {"gif", "image/gif"},
    {"pdf", "application/pdf"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"csv", "text/csv"},
    {"tsv", "text/tab-separated-values"},
    {"txt", "text/plain"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
}};

constexpr std::array<std::string_view, 7> kImageExtensions{"jpg", "jpeg", "png", "heic", "heif", "webp", "gif"};

std::string lower(std::string_view text) {
  std::string out(text);
  // Taking the character as unsigned matters: std::tolower is undefined for negative values, which
  // bytes of non-ASCII names can be.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

template <std::size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::string shareExtOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return lower(name.substr(dot + 1));
}

std::string mimeOfName(std::string_view name) {
  const std::string extension = shareExtOf(name);
  for (const auto& [known, mime] : kMimes) {
    if (known == extension) return std::string(mime);
  }
  return "application/octet-stream";
}

AttachKind attachKindOf(std::string_view mime, std::string_view name) {
  const std::string type = lower(mime);
  const std::string ext = shareExtOf(name);
  // The order of these rules settles contradictions. An image extension wins even over a PDF type,
  // and a PDF type wins over a sheet extension, so "report.xlsx" sent as application/pdf is a pdf.
  if (type.starts_with("image/") || among(kImageExtensions, ext)) return AttachKind::image;
  if (type == "application/pdf" || ext == "pdf") return AttachKind::pdf;
  constexpr std::array<std::string_view, 5> kSheetExtensions{"xls", "xlsx", "csv", "tsv", "txt"};
  if (among(kSheetExtensions, ext) || type == "text/csv" || type == "text/tab-separated-values" ||
      type.find("excel") != std::string::npos || type.find("spreadsheet") != std::string::npos) {
    return AttachKind::sheet;
  }
  // "word" matches both application/msword and the wordprocessingml type of .docx files.
  if (ext == "doc" || ext == "docx" || type.find("word") != std::string::npos) return AttachKind::doc;
  return AttachKind::other;
}

char32_t attachIconOf(AttachKind kind, std::string_view name) {
  switch (kind) {
    case AttachKind::image: return 0xEB0A;  // photo
    case AttachKind::pdf: return 0xFB10;    // file-type-pdf
    case AttachKind::sheet: return 0xF03E;  // file-spreadsheet
    // A document known only by its MIME type, with no matching name, gets the .doc glyph.
    case AttachKind::doc: return lower(name).ends_with("docx") ? 0xFB0B : 0xFB0A;
    case AttachKind::other: break;
  }
  return 0xEB02;  // paperclip
}

unsigned attachTintOf(AttachKind kind) {
  switch (kind) {
    case AttachKind::pdf: return 0xFFE24B4B;
    case AttachKind::sheet: return 0xFF2E7D4F;
    case AttachKind::doc: return 0xFF3B6FB6;
    default: return 0;
  }
}

bool isImageFileName(std::string_view name) { return among(kImageExtensions, shareExtOf(name)); }

// Only the last extension counts, so "invoice.pdf.exe" is judged as exe and refused; a name
// without an extension gives an empty text, which is not in the list.
bool mayOpenExternally(std::string_view name) { return among(kAttachExtensions, shareExtOf(name)); }

}  // namespace voma
