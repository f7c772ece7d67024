/*
 * Prepares text for the package's XML and formats names and numbers for it. User text is decoded
 * to code points, filtered and encoded again, with a shortcut for plain ASCII. Shared strings get
 * a second pass over the escaped result, while sheet titles are returned unescaped, so callers
 * escape them when writing XML.
 */
#include "domain/export/xlsx_text.h"

#include <charconv>
#include <cmath>

#include "domain/common/utf8.h"

namespace voma {
namespace {

bool keptInXml(char32_t c) {
  if (c < 32) return c == '\t' || c == '\n' || c == '\r';
  return c != 0xFFFE && c != 0xFFFF;
}

void appendEscaped(std::string& out, char32_t c) {
  switch (c) {
    case '&': out += "&amp;"; return;
    case '"': out += "&quot;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    default: break;
  }
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else {
    out += encodeUtf8(std::u32string_view(&c, 1));
  }
}

bool plainAscii(std::string_view text) {
  for (unsigned char c : text) {
    // Tabs and line breaks also leave the shortcut, though keptInXml then lets them through.
    if (c >= 0x80 || c < 32 || c == '&' || c == '"' || c == '<' || c == '>') return false;
  }
  return true;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "_x" followed by four hex digits and "_" at pos.
bool escapeFormAt(std::string_view text, std::size_t pos) {
  // The form is 7 characters long, and the length check comes first so that the later indexes stay
  // in range.
  if (pos + 7 > text.size() || text[pos] != '_' || (text[pos + 1] != 'x' && text[pos + 1] != 'X')) return false;
  for (std::size_t i = pos + 2; i < pos + 6; ++i) {
    if (!isHex(text[i])) return false;
  }
  return text[pos + 6] == '_';
}

bool isBlank(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0xA0 || c == 0x3000 ||
                                 (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
                                 c == 0x205F || c == 0x1680 || c == 0xFEFF; }

}  // namespace

std::string xlsxEscape(std::string_view text) {
  if (plainAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  for (char32_t c : decodeUtf8(text)) {
    if (keptInXml(c)) appendEscaped(out, c);
  }
  return out;
}

std::string xlsxCellText(std::string_view text) {
  // Escaping has to come first: it drops control characters, which can bring the pieces of an
  // escape form together.
  std::string escaped = xlsxEscape(text);
  if (escaped.find('_') == std::string::npos) return escaped;
  std::string out;
  out.reserve(escaped.size() + 8);
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escapeFormAt(escaped, i)) {
      // Only the underscore is replaced and the scan moves on by one, so "_x0041_" becomes
      // "_x005F_x0041_", and a form sharing its closing underscore with the next is caught too.
      out += "_x005F_";  // the underscore itself, escaped
    } else {
      out.push_back(escaped[i]);
    }
  }
  return out;
}

std::string xlsxSheetName(std::string_view name, int index) {
  std::u32string chars = decodeUtf8(name);
  // Replacing before trimming lets outer brackets vanish: "[Plan]" becomes "Plan".
  for (char32_t& c : chars) {
    if (std::u32string_view(U"[]:*?/\\").find(c) != std::u32string_view::npos) c = ' ';
  }
  std::size_t begin = 0;
  std::size_t end = chars.size();
  while (begin < end && isBlank(chars[begin])) ++begin;
  while (end > begin && isBlank(chars[end - 1])) --end;
  std::u32string kept;
  int units = 0;
  for (std::size_t i = begin; i < end; ++i) {
    // Code points from U+10000 on take two UTF-16 units. After 30 units such a character is left
    // out.
    const int width = chars[i] >= 0x10000 ? 2 : 1;
    if (units + width > 31) break;  // a pair that would not fit whole is left out
    units += width;
    kept.push_back(chars[i]);
  }
  if (kept.empty()) return "Sheet" + std::to_string(index + 1);
  return encodeUtf8(kept);
}

std::string xlsxColumn(int index) {
  std::string letters;
  // Letters have no zero digit, hence the n - 1. Index 27 starts at n = 28, gives "B", then n = 1
  // gives "A": "AB".
  for (int n = index + 1; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return letters;
}

std::string xlsxDecimal(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // An exponent form such as "1e+30" is left alone, as are infinities and NaN.
  if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace voma
