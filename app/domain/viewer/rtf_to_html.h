#pragma once
// RTF shown as HTML text: paragraphs with alignment and left indent, bullet
// lists, page and line breaks, tab marks, and runs with bold, italic, underline,
// strike-through, super- and subscript, font size and colour. Fonts, style sheets,
// pictures, objects, headers, footers, notes and other destinations are dropped.
// Any input is accepted: unknown words and unbalanced braces are tolerated,
// numbers saturate at the int range and a character that cannot exist becomes
// U+FFFD.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "domain/viewer/page_budget.h"

namespace voma {

// The HTML body fragment (UTF-8) of the RTF bytes, read as Latin-1; hex escapes
// go through the Windows-1252 table. None once the body being built and the
// colour table pass `budget` UTF-16 units: a few bytes of RTF (a tab word, a
// colour entry) each make many, so the size of the input does not bound them.
std::optional<std::string> rtfToHtml(std::string_view bytes, std::size_t budget = kPageBodyBudget);

}  // namespace voma
