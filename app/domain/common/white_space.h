#pragma once
// White space in UTF-8 texts: the ASCII controls and blanks plus the Unicode
// space characters, so that a pasted no-break space counts like a blank.
#include <string>
#include <string_view>

namespace voma {

// The byte length of the white-space character that starts at pos, or 0.
std::size_t whiteSpaceLengthAt(std::string_view text, std::size_t pos);
bool containsWhiteSpace(std::string_view text);
std::string_view trimWhiteSpace(std::string_view text);
// The text with its line breaks as blanks, trimmed: a name as one line of a record.
std::string singleLine(std::string_view text);

}  // namespace voma
