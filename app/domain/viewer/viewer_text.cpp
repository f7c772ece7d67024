/*
 * Converts text between the encodings documents store and the ones the program works in. Bytes in
 * Windows-1252 or little-endian UTF-16 are appended to a string of UTF-16 units, and utf8FromUtf16
 * turns finished units into UTF-8. The decode functions are the append functions run on an empty
 * string, so a caller can also build one text from several pieces. Nothing is kept between calls.
 */
#include "domain/viewer/viewer_text.h"

#include <array>

namespace voma {

namespace {

constexpr std::array<char16_t, 32> kCodePage1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The range of the code point picks one to four bytes: the lead byte takes the top bits, each
// later byte six more. 0x20AC falls in the three-byte range and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

char16_t codePage1252(std::uint8_t byte) {
  // The table covers just these 32 bytes, so the range test also keeps the index within 0 to 31:
  // 0x80 reads entry 0, 0x20AC.
  if (byte >= 0x80 && byte <= 0x9F) return kCodePage1252High[byte - 0x80];
  return byte;
}

void appendCodePage1252(std::u16string& out, std::string_view bytes) {
  for (const char byte : bytes) out.push_back(codePage1252(static_cast<std::uint8_t>(byte)));
}

std::u16string decodeCodePage1252(std::string_view bytes) {
  std::u16string out;
  appendCodePage1252(out, bytes);
  return out;
}

void appendUtf16Le(std::u16string& out, std::string_view bytes) {
  // Testing i + 1 against the size, not i against size - 1, keeps empty input from wrapping the
  // unsigned size.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // The casts to unsigned come first because a signed char of 0x80 or more would spread its sign
    // over the high byte. Bytes AC 20 give 0x20AC.
    out.push_back(
        static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) | static_cast<std::uint8_t>(bytes[i + 1]) << 8));
  }
}

std::u16string decodeUtf16Le(std::string_view bytes) {
  std::u16string out;
  appendUtf16Le(out, bytes);
  return out;
}

std::string utf8FromUtf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (isHighSurrogate(unit) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
      // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The extra step of i then passes the low half.
      appendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

void appendCodePoint(std::u16string& out, std::int64_t codePoint) {
  if (codePoint < 0 || codePoint > 0x10FFFF) {
    out += u'\uFFFD';
  } else if (codePoint < 0x10000) {
    // Surrogate values pass through as single units, so a high and a low one appended in turn form
    // a pair that utf8FromUtf16 joins.
    out += static_cast<char16_t>(codePoint);
  } else {
    const auto offset = static_cast<std::uint32_t>(codePoint - 0x10000);
    out += static_cast<char16_t>(0xD800 + (offset >> 10));
    out += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
  }
}

bool isTrimmedSpace(char16_t unit) {
  if ((unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0xA0) return true;
  if (unit < 0x1680) return false;
  return unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 ||
         unit == 0x202F || unit == 0x205F || unit == 0x3000 || unit == 0xFEFF;
}

// The result is a view into the caller's text and must not outlive it; text that is all space
// gives an empty view.
std::u16string_view trimSpace(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isTrimmedSpace(text[begin])) ++begin;
  while (end > begin && isTrimmedSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace voma
