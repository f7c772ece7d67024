#pragma once
// Standard base64 with padding (libsodium). Decoding is strict: no white space,
// no missing padding and no stray bits in the last character.
#include <optional>
#include <string>
#include <string_view>

namespace voma {

std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace voma
