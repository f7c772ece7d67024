#pragma once
// A ZIP archive written in memory from parts whose sizes are known up front; a
// large part is made only when the archive reaches it and dropped right after,
// so at most one of them is held at a time.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace voma {

struct ZipPart {
  std::string name;
  std::uint64_t size = 0;             // uncompressed bytes
  std::string text;                   // the content, when made up front
  std::function<std::string()> make;  // else made on demand; must give size bytes
};

// Deflates every part in list order, stamped with the current local time. Before
// each part, progress gets 0.5 + 0.49 × (bytes before it) / (all bytes); 1.0 at the
// end. Throws std::runtime_error when the archive cannot be written.
std::string writeZip(const std::vector<ZipPart>& parts, const std::function<void(double)>& progress);

}  // namespace voma
