#pragma once
// Light declaration of the record JSON type, for headers that only name it.
#include <concepts>
#include <nlohmann/json_fwd.hpp>

namespace voma {

using Json = nlohmann::ordered_json;

// Every record offers its JSON form through the same operation, so generic code
// can write any record without knowing its type.
template <class R>
concept JsonRecord = requires(const R& record) {
  { record.toJson() } -> std::same_as<Json>;
};

}  // namespace voma
