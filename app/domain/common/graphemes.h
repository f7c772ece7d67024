#pragma once
// User-perceived characters (grapheme clusters) of UTF-8 text, so that a cut never
// splits an emoji sequence or a letter from its accents.
#include <string_view>
#include <vector>

namespace voma {

// The text split into its grapheme clusters, in order; views into the text.
std::vector<std::string_view> graphemes(std::string_view text);

}  // namespace voma
