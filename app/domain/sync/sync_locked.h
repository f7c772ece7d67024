#pragma once
// The failure that says a secret sealed by the app lock cannot be opened now.
#include <stdexcept>

namespace voma {

struct SyncLocked : std::runtime_error {
  SyncLocked() : std::runtime_error("locked") {}
};

}  // namespace voma
