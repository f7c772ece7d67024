/*
 * Keeps one table of the supported formats and answers questions about a document from it. A
 * format can be found by the extension of a name or by the entry names of an archive, while
 * containerOf looks only at the first bytes and tells the container, not the format. The lookups
 * share the table's row order, and the first row that matches wins.
 */
#include "domain/viewer/document_format.h"

#include <algorithm>
#include <array>

namespace voma {

namespace {

// Extensions in these lists must be in lower case: extensionOf lowers the name's extension before
// the comparison, so a capital here would never match.
constexpr std::array<std::string_view, 1> kPdfExt{"pdf"};
constexpr std::array<std::string_view, 2> kDocxExt{"docx", "docm"};
constexpr std::array<std::string_view, 2> kXlsxExt{"xlsx", "xlsm"};
constexpr std::array<std::string_view, 2> kPptxExt{"pptx", "pptm"};
constexpr std::array<std::string_view, 1> kXlsExt{"xls"};
constexpr std::array<std::string_view, 2> kCsvExt{"csv", "tsv"};
constexpr std::array<std::string_view, 1> kRtfExt{"rtf"};
constexpr std::array<std::string_view, 1> kDocExt{"doc"};
constexpr std::array<std::string_view, 1> kPptExt{"ppt"};

using F = DocumentFormat;
using L = FidelityLevel;
using Fam = FormatFamily;

// The rows must stand in the order of the DocumentFormat values, because formatInfo uses the value
// as an index without a range check.
const std::array<DocumentFormatInfo, 9> kFormats{{
    {F::pdf, "pdf", kPdfExt, L::full, Fam::pdf, std::nullopt},
    {F::docx, "docx", kDocxExt, L::high, Fam::word, "word/document.xml"},
    {F::xlsx, "xlsx", kXlsxExt, L::high, Fam::excel, "xl/workbook.xml"},
    {F::pptx, "pptx", kPptxExt, L::high, Fam::powerPoint, "ppt/presentation.xml"},
    {F::xls, "xls", kXlsExt, L::partial, Fam::excel, std::nullopt},
    {F::csv, "csv", kCsvExt, L::full, Fam::excel, std::nullopt},
    {F::rtf, "rtf", kRtfExt, L::partial, Fam::word, std::nullopt},
    {F::doc, "doc", kDocExt, L::textOnly, Fam::word, std::nullopt},
    {F::ppt, "ppt", kPptExt, L::textOnly, Fam::powerPoint, std::nullopt},
}};

bool startsWith(std::string_view bytes, std::string_view signature) { return bytes.starts_with(signature); }

}  // namespace

std::span<const DocumentFormatInfo> documentFormats() { return kFormats; }

const DocumentFormatInfo& formatInfo(DocumentFormat format) { return kFormats[static_cast<std::size_t>(format)]; }

std::string formatText(DocumentFormat format) { return "DocumentFormat." + std::string(formatInfo(format).name); }

ContainerKind containerOf(std::string_view bytes) {
  if (startsWith(bytes, "%PDF")) return ContainerKind::pdf;
  if (startsWith(bytes, "{\\rtf")) return ContainerKind::rtf;
  if (startsWith(bytes, std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) return ContainerKind::ole;
  // Two bytes are enough here, so any data that begins with "PK" counts as a zip; the entry names
  // have to settle which format it holds.
  if (startsWith(bytes, "PK")) return ContainerKind::zip;
  return ContainerKind::unknown;
}

std::string extensionOf(std::string_view name) {
  // The last dot counts: "a.b.PDF" gives "pdf", while "report." and a name without a dot both give
  // an empty string.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(name.substr(dot + 1));
  // Only A to Z are lowered, whatever the locale, and the bytes of other UTF-8 characters stay as
  // they are.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return extension;
}

std::optional<DocumentFormat> formatFromExtension(std::string_view name) {
  const std::string extension = extensionOf(name);
  if (extension.empty()) return std::nullopt;
  for (const DocumentFormatInfo& info : kFormats) {
    if (std::ranges::find(info.extensions, extension) != info.extensions.end()) return info.format;
  }
  return std::nullopt;
}

bool isPlainTextName(std::string_view name) {
  const std::string extension = extensionOf(name);
  return extension == "txt" || extension == "text" || extension == "log";
}

std::optional<DocumentFormat> formatFromOoxmlParts(const std::set<std::string, std::less<>>& entryNames) {
  for (const DocumentFormatInfo& info : kFormats) {
    // Formats without a main part are passed over. An archive holding both "word/document.xml" and
    // "xl/workbook.xml" is taken as docx, whose row comes first.
    if (info.mainPart && entryNames.contains(*info.mainPart)) return info.format;
  }
  return std::nullopt;
}

}  // namespace voma
