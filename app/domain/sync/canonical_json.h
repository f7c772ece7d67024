#pragma once
// The one text form of a JSON value that every device computes alike, so that a
// digest taken here equals the digest a peer takes over the text it received:
// compact, keys in their stored order, only the escapes JSON requires, integers
// in plain decimal and reals in their shortest round-trip digits laid out the way
// ECMAScript writes numbers ("7.0", "0.0000152", "1e-7", "1e+21", "-0.0").
#include <string>

#include "domain/common/json_fwd.h"

namespace voma {

std::string canonicalJson(const Json& value);
void appendCanonicalJson(std::string& out, const Json& value);

// A real number alone: always shows a fraction or an exponent. Non-finite values,
// which records never carry, are written as null.
std::string canonicalReal(double value);

}  // namespace voma
