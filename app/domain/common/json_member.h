#pragma once
// Setting one member of a JSON object without copying the others. The record
// JSON type keeps its members in a vector of pairs whose keys are constant, so
// a pair's move may throw and growing that vector copies every member, each
// with its whole subtree: a pulled entry's tree for one added name.
#include <cstddef>
#include <string>

#include "domain/common/json_fwd.h"

namespace voma {

// Replaces the member's value when the object has it, and else appends it after
// the others, which are moved into the grown object. `object` must be an object.
void setJsonMember(Json& object, const std::string& key, Json value);

// Makes room for `more` members beyond those the object holds, moving the
// members' trees rather than copying them, so that members added later do not
// copy a large member's tree. `object` must be an object.
void makeRoomForMembers(Json& object, std::size_t more);

}  // namespace voma
