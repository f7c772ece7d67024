#include "domain/common/base64.h"

#include <sodium.h>

#include <array>
#include <cstdint>

namespace voma {
namespace {

constexpr std::uint8_t kNotBase64 = 0xff;

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::uint8_t, 256> kSextets = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotBase64);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}();

// A character's sextet already shifted into its place in a group of four, for
// each of the four places: a group is decoded by or-ing four look-ups. A character
// outside the alphabet sets the top bit, which no sextet reaches.
constexpr std::uint32_t kOutsideAlphabet = 0x80000000u;

constexpr std::array<std::array<std::uint32_t, 256>, 4> kPlacedSextets = [] {
  std::array<std::array<std::uint32_t, 256>, 4> tables{};
  for (int place = 0; place < 4; ++place) {
    for (std::size_t c = 0; c < 256; ++c) {
      const std::uint32_t sextet = kSextets[c];
      tables[place][c] = sextet == kNotBase64 ? kOutsideAlphabet : sextet << (18 - 6 * place);
    }
  }
  return tables;
}();

}  // namespace

std::string base64Encode(std::string_view bytes) {
  constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), kVariant);
  text.pop_back();  // the terminating NUL
  return text;
}

std::optional<std::string> base64Decode(std::string_view text) {
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  const int failed = sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(),
                                       text.data(), text.size(), nullptr, &length, &end,
                                       sodium_base64_VARIANT_ORIGINAL);
  if (failed != 0 || end != text.data() + text.size()) return std::nullopt;
  bytes.resize(length);
  return bytes;
}

bool base64DecodePublic(std::string_view text, std::string& bytes) {
  if (text.size() % 4 != 0) {
    bytes.clear();
    return false;
  }
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  // Sized without clearing first: every byte kept is written below, and the buffer
  // is not filled with zeros on every call.
  bytes.resize(text.size() / 4 * 3);
  // Through plain pointers: a store through the string's own bytes may alias its
  // size and data, which the compiler then loads again for every byte.
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const body = in + (text.size() - padding) / 4 * 4;
  auto* const start = reinterpret_cast<unsigned char*>(bytes.data());
  unsigned char* out = start;
  const auto refuse = [&bytes] {
    bytes.clear();
    return false;
  };
  for (; in != body; in += 4, out += 3) {
    const std::uint32_t quad = kPlacedSextets[0][in[0]] | kPlacedSextets[1][in[1]] | kPlacedSextets[2][in[2]] |
                               kPlacedSextets[3][in[3]];
    if ((quad & kOutsideAlphabet) != 0) return refuse();
    out[0] = static_cast<unsigned char>(quad >> 16);
    out[1] = static_cast<unsigned char>(quad >> 8);
    out[2] = static_cast<unsigned char>(quad);
  }
  if (padding > 0) {
    const std::uint32_t a = kSextets[in[0]];
    const std::uint32_t b = kSextets[in[1]];
    const std::uint32_t c = padding == 1 ? kSextets[in[2]] : 0;
    if (((a | b | c) & 0xc0) != 0) return refuse();
    // The bits below the last byte must be zero.
    if (padding == 2 ? (b & 0x0f) != 0 : (c & 0x03) != 0) return refuse();
    *out++ = static_cast<unsigned char>(a << 2 | b >> 4);
    if (padding == 1) *out++ = static_cast<unsigned char>((b & 0x0f) << 4 | c >> 2);
  }
  bytes.resize(static_cast<std::size_t>(out - start));
  return true;
}

std::string base64EncodePublic(std::string_view bytes) {
  std::string text((bytes.size() + 2) / 3 * 4, '=');
  std::size_t out = 0;
  for (std::size_t in = 0; in < bytes.size(); in += 3) {
    const std::size_t left = bytes.size() - in;
    std::uint32_t triple = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[in])) << 16;
    if (left > 1) triple |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[in + 1])) << 8;
    if (left > 2) triple |= static_cast<unsigned char>(bytes[in + 2]);
    text[out] = kAlphabet[triple >> 18];
    text[out + 1] = kAlphabet[(triple >> 12) & 0x3f];
    if (left > 1) text[out + 2] = kAlphabet[(triple >> 6) & 0x3f];
    if (left > 2) text[out + 3] = kAlphabet[triple & 0x3f];
    out += 4;
  }
  return text;
}

}  // namespace voma
