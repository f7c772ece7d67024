#pragma once
// Texts of the xlsx package: XML-safe user text, sheet titles, column letters and
// the decimal form of the writer's real numbers.
#include <string>
#include <string_view>

namespace voma {

// Text fit for XML content and attribute values. Control characters other than
// tab, line feed and carriage return, U+FFFE and U+FFFF are dropped; bytes that
// are not UTF-8 (encoded surrogates included) become U+FFFD, so the XML stays valid.
std::string xlsxEscape(std::string_view text);

// Text of a shared string: escaped, and a literal "_xHHHH_" kept literal, since
// spreadsheet programs read that form as an escaped character.
std::string xlsxCellText(std::string_view text);

// A sheet title: [ ] : * ? / \ become blanks, trimmed, cut to 31 UTF-16 code units
// without splitting a character; "Sheet<index + 1>" when nothing is left.
std::string xlsxSheetName(std::string_view name, int index);

// Column letters of a 0-based column index: 0 "A", 25 "Z", 26 "AA", 702 "AAA".
std::string xlsxColumn(int index);

// The shortest decimal text that reads back as the value, ".0" after a whole one.
std::string xlsxDecimal(double value);

}  // namespace voma
