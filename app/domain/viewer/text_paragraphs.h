#pragma once
// Plain text found in a legacy document, made into paragraphs for the viewer.
#include <string>
#include <string_view>
#include <vector>

namespace voma {

// Splits at every run of CR, LF, VT and FF; drops the control characters other
// than TAB (and DEL) from each piece, trims it and keeps the non-empty ones, as
// UTF-8.
std::vector<std::string> textParagraphs(std::u16string_view text);

}  // namespace voma
