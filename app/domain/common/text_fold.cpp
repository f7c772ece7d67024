#include "domain/common/text_fold.h"

#include <algorithm>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace voma {

namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string lowerText(std::string_view text) {
  // Plain ASCII only ever maps A–Z to a–z, so it needs no trip through UTF-16.
  if (isAscii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  std::string out;
  fromUtf8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

}  // namespace voma
