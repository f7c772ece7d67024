#pragma once
// A failed step of checking, downloading or installing an update. Its text is kept
// for diagnostics; the pages show fixed messages instead.
#include <stdexcept>
#include <string>

namespace voma {

class UpdateFailure : public std::runtime_error {
 public:
  explicit UpdateFailure(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace voma
