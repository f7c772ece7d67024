#pragma once
// The JSON value type of every record: keeps key order and tells integers from reals.
#include <nlohmann/json.hpp>

#include "domain/json_fwd.h"

namespace voma {

template <JsonRecord R>
Json recordToJson(const R& record) {
  return record.toJson();
}

}  // namespace voma
