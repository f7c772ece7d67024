#pragma once
// The opening balance a new account is given, read from what the user typed:
// commas group thousands, a point starts the decimals. Anything that is not a
// plain decimal number counts as nothing typed (0). The amount is rounded to the
// currency's minor units, halves away from zero, and kept within its limits.
#include <cstdint>
#include <string_view>

namespace voma {

std::int64_t openingUnits(std::string_view text, std::string_view currency);

}  // namespace voma
