#pragma once
// How much a document may become once it is made into page text. The page is
// handed whole to the web engine and kept as the plain-text fallback, so a few
// bytes of input that each turn into many (a tab mark, a repeated shared string)
// must not grow it without end: past this, the document is too large to show.
#include <cstddef>

namespace voma {

// Characters of a converted page body (UTF-16 units while it is built, bytes
// of UTF-8 once written), with the tables a reader keeps to build it.
inline constexpr std::size_t kPageBodyBudget = 8u * 1024 * 1024;

}  // namespace voma
