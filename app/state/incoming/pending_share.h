#pragma once
// One batch of incoming files waiting in the queue: the queue copies it holds (in
// arrival order, all directly inside the queue folder), the book and the kind of
// editor they are meant for, and the names to show for them.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace voma {

struct PendingShare {
  std::string id;
  std::vector<std::string> paths;
  // Ask the user for the book even when bookId names a writable one.
  bool chooseBook = false;
  std::optional<std::string> bookId;  // none: any book
  std::optional<std::string> editor;  // "ai" or "compose"; none: either
  std::map<std::string, std::string> names;  // display names by path

  // The name to show: the stored one, else the file name of the path.
  std::string displayName(const std::string& path) const;
};

}  // namespace voma
