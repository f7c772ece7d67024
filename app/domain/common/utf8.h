#pragma once
// Code-point access to UTF-8 text. Malformed bytes decode as U+FFFD, one per byte,
// so any byte string can be read without failing.
#include <string>
#include <string_view>

namespace voma {

std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);

// The first code point of the text, or whenEmpty for an empty text.
char32_t firstCodePoint(std::string_view text, char32_t whenEmpty = 0);

}  // namespace voma
