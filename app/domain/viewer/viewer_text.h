#pragma once
// Text helpers shared by the document readers. They work on UTF-16 code units,
// as the documents store them, and hand UTF-8 to callers.
#include <cstdint>
#include <string>
#include <string_view>

namespace voma {

// The Windows-1252 character of a byte; the five bytes it leaves undefined keep
// their own number, as every byte outside 0x80–0x9F does.
char16_t codePage1252(std::uint8_t byte);
std::u16string decodeCodePage1252(std::string_view bytes);
void appendCodePage1252(std::u16string& out, std::string_view bytes);

// Little-endian code units taken pairwise; a trailing odd byte is dropped.
std::u16string decodeUtf16Le(std::string_view bytes);
void appendUtf16Le(std::u16string& out, std::string_view bytes);

// UTF-8 of the units; a surrogate without its partner becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view units);

// Appends a code point as one or two units; anything that is not a Unicode
// scalar or surrogate value (negative, above U+10FFFF) becomes U+FFFD.
void appendCodePoint(std::u16string& out, std::int64_t codePoint);

// White space a trim removes: the ASCII controls TAB to CR, the blank and the
// Unicode space characters (no-break space, ideographic space, BOM ...).
bool isTrimmedSpace(char16_t unit);
std::u16string_view trimSpace(std::u16string_view text);

}  // namespace voma
