#pragma once
// The JSON value type of every record: keeps key order and tells integers from reals.
#include <nlohmann/json.hpp>
#include <vector>

#include "domain/common/json_fwd.h"

namespace voma {

template <JsonRecord R>
Json recordToJson(const R& record) {
  return record.toJson();
}

// A JSON list of records, each in its own JSON form, in order.
template <JsonRecord R>
Json recordsToJson(const std::vector<R>& records) {
  Json list = Json::array();
  for (const R& record : records) list.push_back(record.toJson());
  return list;
}

}  // namespace voma
