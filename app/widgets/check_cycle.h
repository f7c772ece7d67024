#pragma once
// What a tap makes of a checkbox's value. A plain checkbox flips between ticked
// and clear; a tristate one goes clear → ticked → mixed (no value) → clear.
#include <optional>

namespace voma {

std::optional<bool> nextCheckValue(std::optional<bool> value, bool tristate);

}  // namespace voma
