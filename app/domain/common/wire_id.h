#pragma once
// Identifiers that travel on the wire and may become URL path segments or file
// names: 1 to 64 characters of A-Z, a-z, 0-9, "_" and "-".
#include <algorithm>
#include <string_view>

namespace voma {

constexpr bool isWireIdChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// Only wire-id characters, and between minLength and maxLength of them.
constexpr bool isWireText(std::string_view text, std::size_t minLength, std::size_t maxLength) {
  return text.size() >= minLength && text.size() <= maxLength &&
         std::all_of(text.begin(), text.end(), isWireIdChar);
}

constexpr bool isWireId(std::string_view id) { return isWireText(id, 1, 64); }

}  // namespace voma
