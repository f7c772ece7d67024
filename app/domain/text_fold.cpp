/*
 * Lower-cases UTF-8 text through ICU, using the root locale so that the machine's language, such
 * as Turkish, cannot change the result.
 */
#include "domain/text_fold.h"

#include <unicode/locid.h>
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

}  // namespace voma
