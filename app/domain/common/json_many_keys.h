#pragma once
// Parsing JSON whose objects hold very many keys (a sync state keeps a digest per
// record). The record JSON type keeps keys in their order by looking each new key
// up among the ones before it, so its own parser takes quadratic time on such
// objects; this one parses into sorted maps first and hands every object over
// with its keys in sorted order. Same values, same number types; throws
// nlohmann::json::parse_error like Json::parse.
#include <string_view>

#include "domain/common/json_fwd.h"

namespace voma {

Json parseJsonManyKeys(std::string_view text);
// The same for a value already parsed into sorted maps, which it takes apart.
Json jsonManyKeysFrom(nlohmann::json&& sorted);

}  // namespace voma
