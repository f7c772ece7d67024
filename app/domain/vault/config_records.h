#pragma once
// A book's configuration map split into small parts, one per list item, so that an
// edit of one account rewrites one vault row; and joined back into the same map.
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/json_fwd.h"
#include "domain/common/json.h"

namespace voma {

struct ConfigPart {
  std::string id;
  Json payload;
};

// encodeURIComponent: letters, digits and -_.!~*'() stay, every other byte is %XX.
std::string percentEncode(std::string_view text);

// The parts in emit order; fails with "Duplicate configuration entity" when two
// parts get the same id.
std::vector<ConfigPart> splitConfigRecords(const Json& config);
// The configuration map of part payloads given in any order; fails with
// "Missing member device binding" when a member has no binding part.
Json joinConfigRecords(const std::vector<Json>& parts);

}  // namespace voma
