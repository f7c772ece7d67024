#pragma once
// The compact text of a JSON value, byte for byte what dump() writes. dump()
// escapes every string a character at a time; a sync state holds a hundred
// thousand keys and digests of plain ASCII, which are copied here whole.
#include <string>

#include "domain/common/json_fwd.h"

namespace voma {

std::string compactJsonText(const Json& value);
// A string's JSON text, quotes included, as dump() writes it.
void appendJsonString(std::string& out, const std::string& text);

}  // namespace voma
