/*
 * Lists a ZIP's entries from its central directory alone. The end record is searched for from the
 * back of the data; it gives the entry count and the directory's offset, and the headers are then
 * walked one after another from there.
 */
#include "domain/viewer/zip_directory.h"

#include "domain/common/utf8.h"
#include "domain/common/le_bytes.h"

namespace voma {

namespace {

constexpr std::uint32_t kEndOfDirectorySignature = 0x06054B50;
constexpr std::uint32_t kDirectoryHeaderSignature = 0x02014B50;
constexpr std::uint64_t kEndRecordSize = 22;
constexpr std::uint64_t kLongestComment = 65535;
constexpr std::uint64_t kHeaderSize = 46;

// The end record nearest the end, behind at most the longest comment a ZIP holds.
std::optional<std::uint64_t> findEndRecord(std::string_view data) {
  if (data.size() < kEndRecordSize) return std::nullopt;
  const std::uint64_t highest = data.size() - kEndRecordSize;
  const std::uint64_t lowest = highest > kLongestComment ? highest - kLongestComment : 0;
  // The test runs before the decrement, so both highest and lowest are tried and the unsigned
  // counter never wraps: with 22 bytes of data, just offset 0 is checked.
  for (std::uint64_t at = highest + 1; at-- > lowest;) {
    if (le::u32(data, at) == kEndOfDirectorySignature) return at;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<ZipDirectoryEntry>> readZipCentralDirectory(std::string_view data) {
  const std::optional<std::uint64_t> end = findEndRecord(data);
  if (!end) return std::nullopt;
  // Both reads can be dereferenced unchecked, since findEndRecord leaves 22 bytes from the offset
  // it returns.
  const std::uint16_t total = *le::u16(data, *end + 10);
  std::uint64_t offset = *le::u32(data, *end + 16);
  if (offset >= data.size()) return std::nullopt;

  std::vector<ZipDirectoryEntry> entries;
  while (entries.size() < total) {
    // Once the fixed 46 bytes fit, every field read below lies inside the data; the name's length
    // varies and needs its own check.
    if (!le::fits(data, offset, kHeaderSize)) break;
    if (le::u32(data, offset) != kDirectoryHeaderSignature) break;
    const std::uint16_t nameLength = *le::u16(data, offset + 28);
    const std::uint16_t extraLength = *le::u16(data, offset + 30);
    const std::uint16_t commentLength = *le::u16(data, offset + 32);
    if (!le::fits(data, offset + kHeaderSize, nameLength)) return std::nullopt;
    const std::string_view name = data.substr(offset + kHeaderSize, nameLength);
    entries.push_back({encodeUtf8(decodeUtf8(name)), *le::u32(data, offset + 20), *le::u32(data, offset + 24)});
    // The three variable parts follow the fixed header, so a name of 8 bytes with no extra field
    // or comment puts the next header 54 bytes on.
    offset += kHeaderSize + nameLength + extraLength + commentLength;
  }
  return entries;
}

}  // namespace voma
