/*
 * Lets ICU find the character boundaries in the UTF-8 bytes and cuts the text between neighbouring
 * ones, so the views copy nothing and must not outlive the caller's bytes.
 */
#include "domain/common/graphemes.h"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

namespace voma {

std::vector<std::string_view> graphemes(std::string_view text) {
  std::vector<std::string_view> clusters;
  if (text.empty()) return clusters;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  // If ICU cannot set up, the whole text comes back as one cluster.
  if (U_FAILURE(status) || !breaks) {
    utext_close(utext);
    return {text};
  }
  breaks->setText(utext, status);
  // With UTF-8 text the boundaries are byte offsets.
  int32_t start = breaks->first();
  // Boundaries 0, 1 and 4 give pieces of 1 and 3 bytes.
  for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
    clusters.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  }
  utext_close(utext);
  return clusters;
}

}  // namespace voma
