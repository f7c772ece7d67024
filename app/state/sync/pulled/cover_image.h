#pragma once
// A cover picture as another device published it: decoded only after its header
// gave a size within the cap, and written again as PNG, so that nothing but a
// plain picture of bounded size reaches the covers folder.
#include <optional>
#include <string>

#include "domain/crypto/book_crypto.h"

namespace voma {

// Longest side a fetched cover may have; covers are made at 800 × 1056.
inline constexpr int kFetchedCoverSideCap = 2048;

// The PNG bytes of the picture; none for bytes that are no picture, or a picture
// whose header names no size or one above the cap.
std::optional<std::string> coverPngFrom(const Bytes& bytes);

}  // namespace voma
