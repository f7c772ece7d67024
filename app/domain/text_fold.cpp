#include "domain/text_fold.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace voma {

namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

std::string lowerText(std::string_view text) {
  std::string out;
  fromUtf8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

std::string trimText(std::string_view text) {
  const icu::UnicodeString u = fromUtf8(text);
  int32_t start = 0;
  int32_t end = u.length();
  while (start < end && u_isUWhiteSpace(u.char32At(start))) start = u.moveIndex32(start, 1);
  while (end > start && u_isUWhiteSpace(u.char32At(u.moveIndex32(end, -1)))) end = u.moveIndex32(end, -1);
  std::string out;
  u.tempSubStringBetween(start, end).toUTF8String(out);
  return out;
}

}  // namespace voma
