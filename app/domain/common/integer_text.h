#pragma once
// Reading an integer written as text, as ids and lenient record fields carry them.
#include <cstdint>
#include <optional>
#include <string_view>

namespace voma {

enum class IntegerDigits { decimal, decimalOrHex };

// An optional sign, then decimal digits (or, when allowed, "0x" and hexadecimal
// digits), surrounding blanks ignored. Nothing when the text is no such literal or
// does not fit 64 bits.
std::optional<std::int64_t> parseIntegerText(std::string_view text, IntegerDigits digits);

}  // namespace voma
