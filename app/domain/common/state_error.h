#pragma once
// A failure of the vault or of the configuration parts, carrying the exact message
// the callers show or test for ("Duplicate payload ID", "Missing configuration
// entity: <id>" …).
#include <stdexcept>

namespace voma {

struct StateError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace voma
