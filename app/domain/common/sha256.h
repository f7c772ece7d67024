#pragma once
// SHA-256 of a byte string (OpenSSL).
#include <array>
#include <string>
#include <string_view>

namespace voma {

std::array<unsigned char, 32> sha256(std::string_view bytes);
// The digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace voma
