#pragma once
// An attachment of an entry, document or note being edited: already stored in the
// book (fileId), or picked on this device and not stored yet (localPath).
#include <cstdint>
#include <string>

namespace voma {

struct ComposeFile {
  std::string name;
  std::int64_t size = 0;
  std::string mime;
  std::string fileId;
  std::string localPath;
};

}  // namespace voma
