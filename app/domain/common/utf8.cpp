/*
 * Converts between UTF-8 and code points without ever reporting an error: what is malformed or out
 * of range turns into U+FFFD in both directions. Decoding walks the bytes with one shared position
 * that each decoded code point moves forward by at least one, so the loop ends on any input.
 */
#include "domain/common/utf8.h"

namespace voma {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the code point starting at text[pos] and advances pos past it.
char32_t decodeOne(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  std::size_t extra = 0;
  char32_t value = 0;
  // The smallest value that needs this many bytes; a lower one is an overlong form and is refused
  // below, such as C1 81, which would spell 0x41.
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07, minimum = 0x10000;
  } else {
    return kReplacement;
  }
  // On a cut-off or broken sequence pos stands just after the lead byte, so the bytes that follow
  // are decoded afresh: E2 82 41 gives U+FFFD, U+FFFD and then A.
  if (pos + extra > text.size()) return kReplacement;
  for (std::size_t i = 0; i < extra; ++i) {
    if (!isContinuation(static_cast<unsigned char>(text[pos + i]))) return kReplacement;
  }
  for (std::size_t i = 0; i < extra; ++i) {
    value = (value << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  }
  pos += extra;
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (value < minimum || value > 0x10FFFF || surrogate) return kReplacement;
  return value;
}

}  // namespace

std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  // Each code point takes at least one byte, so this is enough room.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(decodeOne(text, pos));
  return out;
}

std::string encodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

char32_t firstCodePoint(std::string_view text, char32_t whenEmpty) {
  if (text.empty()) return whenEmpty;
  std::size_t pos = 0;
  return decodeOne(text, pos);
}

}  // namespace voma
