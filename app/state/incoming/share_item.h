#pragma once
// One file handed in from outside (dropped on the window or shared into the
// program) and staged for an editor: the name to show, the path to read, its size
// and the queue path it came from, which the editor reports as taken (none: the path).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace voma {

struct ShareItem {
  std::string name;
  std::string path;
  std::int64_t size = 0;
  std::optional<std::string> source;
  bool operator==(const ShareItem&) const = default;

  const std::string& ackKey() const { return source ? *source : path; }
};

// One queue batch made ready for an editor.
struct ShareBatch {
  std::vector<ShareItem> pieces;  // in the batch's path order
  bool tooLarge = false;           // a file over 8 MiB that fitting does not bring under it
  bool unreadable = false;         // missing, empty, of a kind not allowed, or failed
};

}  // namespace voma
