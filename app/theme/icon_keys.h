#pragma once
// Record icons: a record carries a short key ("food", "bank", "cat" …) and the
// duotone icon font draws it. A duotone glyph is two layers: the primary glyph at
// its code point and the secondary one at the code point just below.
#include <string_view>
#include <vector>

namespace voma {

inline constexpr char32_t kDefaultDuotoneGlyph = 0xE479;

// The primary glyph of a key; keys compare exactly, and an unknown or empty key
// gives the default glyph.
char32_t vomaDuotone(std::string_view key);

// The secondary layer drawn beneath a primary glyph.
constexpr char32_t duotoneSecondary(char32_t primary) { return primary - 1; }

// Every key that has a glyph of its own, in table order.
std::vector<std::string_view> duotoneKeys();

}  // namespace voma
