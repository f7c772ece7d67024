#pragma once
// The central directory of a ZIP file as the preflight sees it: entry names and
// the sizes each entry claims. Nothing is decompressed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voma {

struct ZipDirectoryEntry {
  std::string name;  // UTF-8, malformed bytes replaced
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
};

// The entries read from the directory, possibly fewer than its end record
// announces (reading stops at a short or foreign header); none when the end
// record is missing, points outside the data, or a name runs past the end.
std::optional<std::vector<ZipDirectoryEntry>> readZipCentralDirectory(std::string_view data);

}  // namespace voma
