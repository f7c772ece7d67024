#pragma once
// Case folding of UTF-8 text with Unicode rules (Cyrillic and accented Latin
// included), shared by labels and search.
#include <string>
#include <string_view>

namespace voma {

// Lower case by the root locale's rules.
std::string lowerText(std::string_view text);

}  // namespace voma
