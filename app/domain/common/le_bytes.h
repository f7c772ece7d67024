#pragma once
// Bounded little-endian reads from a document held in memory. Offsets are 64-bit
// and every read checks that it lies wholly inside the data, so a hostile length
// or offset can only make a read fail, never reach past the bytes.
#include <cstdint>
#include <optional>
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

}  // namespace voma::le
