#pragma once
// The opening balance a new account is given, read from what the user typed: a
// sign, then a number as plainTypedDecimal reads it ("1,234.56", "1,5", "-50").
// What cannot be stored exactly is refused with its reason, never stored as
// another number: more decimals than the currency keeps, or beyond its limit.
#include <cstdint>
#include <optional>
#include <string_view>

#include "domain/amounts/typed_decimal.h"

namespace voma {

struct OpeningAmount {
  std::int64_t units = 0;                 // in the currency's minor units; 0 for nothing typed
  std::optional<TypedNumberFault> fault;  // set when the text is refused; units is then 0
};

OpeningAmount readOpeningAmount(std::string_view text, std::string_view currency);

}  // namespace voma
