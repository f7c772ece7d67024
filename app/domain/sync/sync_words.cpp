/*
 * Judges error words of cloud operations after trimming the white space around them.
 */
#include "domain/sync/sync_words.h"

#include <array>
#include <algorithm>

#include "domain/common/white_space.h"

namespace voma {
namespace {

// Counts UTF-8 characters by skipping continuation bytes (binary 10xxxxxx), so a two-byte "é"
// counts once.
std::size_t characterCount(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

}  // namespace

bool cloudErrorAllowsLocalDrop(const std::optional<std::string>& word) {
  if (!word) return false;
  // The empty word is listed so that a blank text allows nothing, while "timeout" is not in the
  // list and allows the drop.
  static constexpr std::array<std::string_view, 5> kFinal{"", "left", "missing", "locked", "rekey"};
  const std::string_view trimmed = trimWhiteSpace(*word);
  return std::find(kFinal.begin(), kFinal.end(), trimmed) == kFinal.end();
}

std::string grantErrorCode(const std::optional<std::string>& text) {
  // Kept in a local because trimmed is a view into it.
  const std::string whole = text.value_or("");
  const std::string_view trimmed = trimWhiteSpace(whole);
  const std::size_t length = characterCount(trimmed);
  return length >= 1 && length <= 40 ? std::string(trimmed) : "unknown";
}

}  // namespace voma
