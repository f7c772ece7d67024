#include "widgets/check_cycle.h"

namespace voma {

std::optional<bool> nextCheckValue(std::optional<bool> value, bool tristate) {
  if (!value) return false;  // a mixed box is cleared, tristate or not
  if (!*value) return true;
  if (tristate) return std::nullopt;
  return false;
}

}  // namespace voma
