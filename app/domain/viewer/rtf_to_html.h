#pragma once
// RTF shown as HTML text: paragraphs with alignment and left indent, bullet
// lists, page and line breaks, tab marks, and runs with bold, italic, underline,
// strike-through, super- and subscript, font size and colour. Fonts, style sheets,
// pictures, objects, headers, footers, notes and other destinations are dropped.
// Any input is accepted: unknown words and unbalanced braces are tolerated,
// numbers saturate at the int range and a character that cannot exist becomes
// U+FFFD.
#include <string>
#include <string_view>

namespace voma {

// The HTML body fragment (UTF-8) of the RTF bytes, read as Latin-1; hex escapes
// go through the Windows-1252 table.
std::string rtfToHtml(std::string_view bytes);

}  // namespace voma
