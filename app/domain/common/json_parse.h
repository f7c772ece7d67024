#pragma once
// The tree Json::parse(text, nullptr, false) makes, read with simdjson. The tree
// parser reads a text a character at a time, and a pull parses thousands of
// replies and records, most of whose bytes are long Base64 strings. Same keys in
// the same order (a repeated key keeps its first place and its last value), same
// number types; a text that is not JSON gives a discarded value, as it does there.
#include <string_view>

#include "domain/common/json_fwd.h"

namespace voma {

Json parseJsonText(std::string_view text);

}  // namespace voma
