#pragma once
// How wide a name is and where it is cut. Width is counted per code point: 2 for
// CJK, Hangul and full-width forms, 1 for anything else.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace voma {

inline constexpr int kBookNameUnits = 20;     // also categories
inline constexpr int kAccountNameUnits = 16;  // also permission groups, merchants, new-book accounts

int codePointUnits(char32_t codePoint);
int bookNameUnits(std::string_view text);
bool isBookNameAllowed(std::string_view name);
// The clamps do not trim; callers trim first.
std::string clampBookName(std::string_view text);
std::string clampAccountName(std::string_view text);
// The text unchanged when it fits; else its longest prefix that fits, cut only
// between user-perceived characters, so a wide character or an emoji sequence is
// never split.
std::string clampUnits(std::string_view text, int limit);

// What a name field shows: its text and its selection, in UTF-16 units as the
// text controls count them.
struct TextFieldState {
  std::string text;
  std::size_t selectionStart = 0;
  std::size_t selectionEnd = 0;
};

// Run when a name field loses focus or is submitted: trims and clamps the text,
// rewrites the field (caret collapsed at the end) only when it shows something
// else, and returns the settled text.
std::string settleClamped(TextFieldState& field, const std::function<std::string(std::string_view)>& clamp);

}  // namespace voma
