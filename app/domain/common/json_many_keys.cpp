/*
 * Parses into the library's sorted-map tree, then rebuilds that tree recursively as the ordered
 * type, moving string values out on the way, so the conversion uses up its source.
 */
#include "domain/common/json_many_keys.h"

#include <nlohmann/json.hpp>

#include "domain/common/json.h"

namespace voma {
namespace {

Json orderedFrom(nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object: {
      Json out = Json::object();
      auto& keys = out.get_ref<Json::object_t&>();
      // Room comes first because a member's key is constant: growing the vector would copy the
      // members already converted, trees included.
      keys.reserve(value.size());
      // The sorted map's keys are unique: append them without the look-up.
      for (auto& [key, item] : value.get_ref<nlohmann::json::object_t&>()) {
        keys.Container::emplace_back(key, orderedFrom(item));
      }
      return out;
    }
    case nlohmann::json::value_t::array: {
      Json out = Json::array();
      auto& items = out.get_ref<Json::array_t&>();
      items.reserve(value.size());
      for (auto& item : value) items.push_back(orderedFrom(item));
      return out;
    }
    case nlohmann::json::value_t::string: return Json(std::move(value.get_ref<std::string&>()));
    case nlohmann::json::value_t::boolean: return Json(value.get<bool>());
    case nlohmann::json::value_t::number_integer: return Json(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: return Json(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float: return Json(value.get<double>());
    // Null ends up here; a binary or discarded value would become null too.
    default: return Json();
  }
}

}  // namespace

Json parseJsonManyKeys(std::string_view text) {
  nlohmann::json sorted = nlohmann::json::parse(text);
  return orderedFrom(sorted);
}

// The named parameter is an lvalue, so it binds to the reference orderedFrom takes apart; the
// caller must not rely on its strings afterwards.
Json jsonManyKeysFrom(nlohmann::json&& sorted) { return orderedFrom(sorted); }

}  // namespace voma
