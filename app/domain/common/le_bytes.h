#pragma once
// Little-endian numbers in bytes held in memory. Reads take 64-bit offsets and
// check that they lie wholly inside the data, so a hostile length or offset can
// only make a read fail, never reach past the bytes. Writes go into room the
// writer has already made.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace voma::le {

inline bool fits(std::string_view data, std::uint64_t offset, std::uint64_t length) {
  return offset <= data.size() && length <= data.size() - offset;
}

inline std::optional<std::uint32_t> readUnsigned(std::string_view data, std::uint64_t offset, int width) {
  if (!fits(data, offset, static_cast<std::uint64_t>(width))) return std::nullopt;
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(data[offset + i]);
  return value;
}

inline std::optional<std::uint16_t> u16(std::string_view data, std::uint64_t offset) {
  const auto value = readUnsigned(data, offset, 2);
  if (!value) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

inline std::optional<std::uint32_t> u32(std::string_view data, std::uint64_t offset) {
  return readUnsigned(data, offset, 4);
}

// The bytes from offset on, at most length of them; empty when offset is past the end.
inline std::string_view clippedSlice(std::string_view data, std::uint64_t offset, std::uint64_t length) {
  if (offset >= data.size()) return {};
  const std::uint64_t available = data.size() - offset;
  return data.substr(offset, length < available ? length : available);
}

template <typename Unsigned>
void putUnsigned(std::string& out, std::uint64_t offset, Unsigned value) {
  for (std::size_t i = 0; i < sizeof(Unsigned); ++i) out[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
inline void put16(std::string& out, std::uint64_t offset, std::uint16_t value) { putUnsigned(out, offset, value); }
inline void put32(std::string& out, std::uint64_t offset, std::uint32_t value) { putUnsigned(out, offset, value); }
inline void put64(std::string& out, std::uint64_t offset, std::uint64_t value) { putUnsigned(out, offset, value); }

inline void append16(std::string& out, std::uint16_t value) {
  out.append(2, '\0');
  put16(out, out.size() - 2, value);
}
inline void append32(std::string& out, std::uint32_t value) {
  out.append(4, '\0');
  put32(out, out.size() - 4, value);
}

}  // namespace voma::le
