/*
 * Gives the field rules a small set of questions to ask of a Json node: first its kind, then the
 * matching accessor. A view holds just a pointer, and find and forEach hand out further views into
 * the same tree, so the tree must outlive them and stay unchanged.
 */
#pragma once
// A parsed JSON tree (Json) seen through the view the field rules read (field_rules.h).
#include <cstdint>
#include <optional>
#include <string_view>

#include "domain/common/field_rules.h"
#include "domain/common/json.h"

namespace voma {

class JsonTreeView {
 public:
  explicit JsonTreeView(const Json& value) : value_(&value) {}

  JsonKind kind() const {
    switch (value_->type()) {
      case Json::value_t::null: return JsonKind::null;
      case Json::value_t::boolean: return JsonKind::boolean;
      case Json::value_t::number_integer: return JsonKind::integer;
      case Json::value_t::number_unsigned:
        // 9223372036854775807 still counts as an integer; one more no longer fits int64_t and has
        // to be read with bigUnsigned.
        return value_->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX) ? JsonKind::bigUnsigned
                                                                                  : JsonKind::integer;
      case Json::value_t::number_float: return JsonKind::real;
      case Json::value_t::string: return JsonKind::text;
      case Json::value_t::array: return JsonKind::list;
      case Json::value_t::object: return JsonKind::object;
      default: return JsonKind::other;
    }
  }
  std::int64_t integer() const { return value_->get<std::int64_t>(); }
  std::uint64_t bigUnsigned() const { return value_->get<std::uint64_t>(); }
  double real() const { return value_->get<double>(); }
  bool boolean() const { return value_->get<bool>(); }
  std::string_view text() const { return value_->get_ref<const std::string&>(); }
  // A value that is not an object yields nothing, like a missing key; a member holding null is
  // found and has kind null.
  std::optional<JsonTreeView> find(std::string_view key) const {
    const auto it = value_->find(key);
    if (it == value_->end()) return std::nullopt;
    return JsonTreeView(*it);
  }
  template <class Fn>
  void forEach(Fn fn) const {
    // On an object this visits the member values without their keys.
    for (const Json& element : *value_) fn(JsonTreeView(element));
  }
  const Json& json() const { return *value_; }

 private:
  const Json* value_;
};

}  // namespace voma
