/*
 * Measures names in display units and shortens them to a limit. Text is decoded to code points for
 * measuring but cut by grapheme cluster, and a field is settled by trimming first and clamping
 * second. Caret positions use a separate count in UTF-16 units.
 */
#include "domain/names/book_name.h"

#include "domain/common/graphemes.h"
#include "domain/common/utf8.h"
#include "domain/common/white_space.h"

namespace voma {

namespace {

bool within(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

int textUnits(std::string_view text) {
  int units = 0;
  for (char32_t c : decodeUtf8(text)) units += codePointUnits(c);
  return units;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t length = 0;
  // Code points above 0xFFFF take a surrogate pair in UTF-16, hence 2.
  for (char32_t c : decodeUtf8(text)) length += c > 0xFFFF ? 2 : 1;
  return length;
}

}  // namespace

int codePointUnits(char32_t c) {
  const bool wide = within(c, 0x1100, 0x11FF) || within(c, 0x2E80, 0x9FFF) || within(c, 0xAC00, 0xD7AF) ||
                    within(c, 0xF900, 0xFAFF) || within(c, 0xFE10, 0xFE1F) || within(c, 0xFE30, 0xFE4F) ||
                    within(c, 0xFF00, 0xFFEF) || within(c, 0x20000, 0x2FA1F);
  return wide ? 2 : 1;
}

int bookNameUnits(std::string_view text) { return textUnits(text); }

bool isBookNameAllowed(std::string_view name) {
  const std::string_view trimmed = trimWhiteSpace(name);
  return !trimmed.empty() && bookNameUnits(trimmed) <= kBookNameUnits;
}

std::string clampBookName(std::string_view text) { return clampUnits(text, kBookNameUnits); }
std::string clampAccountName(std::string_view text) { return clampUnits(text, kAccountNameUnits); }

std::string clampUnits(std::string_view text, int limit) {
  if (textUnits(text) <= limit) return std::string(text);
  std::string kept;
  int units = 0;
  for (std::string_view cluster : graphemes(text)) {
    units += textUnits(cluster);
    // Stops at the first cluster that does not fit, even if a narrower one follows. With a limit
    // of 20, 19 Latin letters plus one CJK character make 21, so 19 units are kept.
    if (units > limit) break;
    kept.append(cluster);
  }
  return kept;
}

std::string settleClamped(TextFieldState& field, const std::function<std::string(std::string_view)>& clamp) {
  const std::string_view trimmed = trimWhiteSpace(field.text);
  // The view points into field.text, so the result must be a separate string before the field is
  // overwritten.
  std::string result = trimmed.empty() ? std::string() : clamp(trimmed);
  if (field.text != result) {
    field.text = result;
    field.selectionStart = field.selectionEnd = utf16Length(result);
  }
  return result;
}

}  // namespace voma
