#pragma once
// Standard base64 with padding (libsodium). Decoding is strict: no white space,
// no missing padding and no stray bits in the last character.
#include <optional>
#include <string>
#include <string_view>

namespace voma {

std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

// The same strict decoding by table lookup, into a buffer kept between calls; false
// for a text base64Decode refuses. Its time depends on the text: only for texts that
// are not secret (nonces, tags and cipher texts of sealed rows).
bool base64DecodePublic(std::string_view text, std::string& bytes);
// base64Encode's text by table lookup, for the same texts that are not secret.
std::string base64EncodePublic(std::string_view bytes);

}  // namespace voma
