#pragma once
// Plain copies of stored attachments are shared by everything on screen that shows
// the same file: each holder takes the path and gives it back, and only the last
// one to give it back may delete the copy.
#include <map>
#include <string>

namespace voma {

class CopyRefs {
 public:
  void take(const std::string& path) { ++holders_[path]; }
  // True when nobody holds the path any more (the caller deletes the copy then);
  // false while others still hold it, and for a path nobody took.
  bool giveBack(const std::string& path);
  int holders(const std::string& path) const;

 private:
  std::map<std::string, int> holders_;
};

}  // namespace voma
