#pragma once
// The words of an Office Open XML document, for a window where its page cannot
// run: a Word document's paragraphs, each slide's paragraphs with a blank line
// between slides, a workbook's first sheet as comma-separated rows. Formatting,
// pictures and fields are not kept.
#include <string>
#include <string_view>

#include "domain/viewer/document_format.h"

namespace voma {

// The text is cut at this many bytes (at a character's end).
inline constexpr std::size_t kOfficeTextLimit = 4u << 20;

// Empty for other formats and for a package that cannot be read.
std::string officeText(std::string_view bytes, DocumentFormat format);

}  // namespace voma
