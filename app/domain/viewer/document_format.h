#pragma once
// The document formats the offline viewer knows and how they are recognised:
// by the leading bytes (the container), by the name's extension, and for OOXML
// packages by the main part among the ZIP's entries.
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace voma {

// Declared order matters: every detector takes the first match in it.
enum class DocumentFormat { pdf, docx, xlsx, pptx, xls, csv, rtf, doc, ppt };
enum class FidelityLevel { full, high, partial, textOnly };
enum class FormatFamily { pdf, word, excel, powerPoint };
enum class ContainerKind { zip, ole, pdf, rtf, unknown };

struct DocumentFormatInfo {
  DocumentFormat format;
  std::string_view name;
  std::span<const std::string_view> extensions;  // lower case, without the dot
  FidelityLevel fidelity;
  FormatFamily family;
  std::optional<std::string_view> mainPart;  // the OOXML main part
};

// Every format, in declared order.
std::span<const DocumentFormatInfo> documentFormats();
const DocumentFormatInfo& formatInfo(DocumentFormat format);
// "DocumentFormat." and the format's name.
std::string formatText(DocumentFormat format);

// What the first bytes say; only offset 0 is looked at.
ContainerKind containerOf(std::string_view bytes);
// The lower-cased text after the name's last dot, or empty (no dot, trailing dot).
std::string extensionOf(std::string_view name);
std::optional<DocumentFormat> formatFromExtension(std::string_view name);
// Names the viewer shows as plain text: .txt, .text and .log.
bool isPlainTextName(std::string_view name);
std::optional<DocumentFormat> formatFromOoxmlParts(const std::set<std::string, std::less<>>& entryNames);

}  // namespace voma
