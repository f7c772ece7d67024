/*
 * Finds and strips white space by comparing bytes with the UTF-8 forms of the space characters,
 * without decoding the text. One lookup gives the byte length of a space at a position, and
 * searching and trimming are built on it.
 */
#include "domain/common/white_space.h"

#include <algorithm>
#include <array>

namespace voma {
namespace {

// The UTF-8 forms of the non-ASCII white-space characters.
constexpr std::array<std::string_view, 20> kWideSpaces{
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
    "\u2028", "\u2029", "\u202F", "\u205F", "\u3000", "\uFEFF"};

bool startsWith(std::string_view text, std::size_t pos, std::string_view prefix) {
  return text.substr(pos, prefix.size()) == prefix;
}

}  // namespace

std::size_t whiteSpaceLengthAt(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  const char c = text[pos];
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  for (std::string_view space : kWideSpaces) {
    if (startsWith(text, pos, space)) return space.size();
  }
  return 0;
}

bool containsWhiteSpace(std::string_view text) {
  // Stepping by single bytes cannot match inside a character, because each listed form starts with
  // a lead byte and not a continuation byte.
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (whiteSpaceLengthAt(text, pos) > 0) return true;
  }
  return false;
}

std::string_view trimWhiteSpace(std::string_view text) {
  std::size_t length = 0;
  while ((length = whiteSpaceLengthAt(text, 0)) > 0) text.remove_prefix(length);
  // From the end: step back over whole characters by scanning for a space that
  // reaches exactly to the end.
  bool trimmed = true;
  while (trimmed && !text.empty()) {
    trimmed = false;
    // The longest listed form has 3 bytes. In a text ending in U+3000 (E3 80 80), 1 and 2 bytes
    // back find nothing and 3 back matches.
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
      const std::size_t pos = text.size() - back;
      if (whiteSpaceLengthAt(text, pos) == back) {
        text.remove_suffix(back);
        trimmed = true;
        break;
      }
    }
  }
  return text;
}

std::string singleLine(std::string_view text) {
  std::string joined(text);
  std::replace(joined.begin(), joined.end(), '\n', ' ');
  // The trimmed view points into joined, so it is copied before joined goes away.
  return std::string(trimWhiteSpace(joined));
}

}  // namespace voma
