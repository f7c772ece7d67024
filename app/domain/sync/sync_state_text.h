#pragma once
// The text of a book's sync state with the round's pushed keys and synced digests
// put in: byte for byte what dump() writes of the state with its "pushed" and
// "synced" members set from them (kept where they stand, added at the end when
// missing), written straight from the round's sets without making them JSON
// values first (a large book's are a hundred thousand texts).
#include <map>
#include <set>
#include <string>

#include "domain/common/json_fwd.h"

namespace voma {

std::string syncStateText(const Json& state, const std::set<std::string>& pushed,
                          const std::map<std::string, std::string>& synced);

}  // namespace voma
