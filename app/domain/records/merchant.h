#pragma once
// A merchant or customer of a book; accounts of some types belong to one.
#include <cstdint>
#include <optional>
#include <string>

#include "domain/common/json_fwd.h"

namespace voma {

struct MerchantChanges {
  std::optional<std::string> name;
  std::optional<std::string> icon;
  std::optional<std::int64_t> changedAt;
};

struct Merchant {
  std::string id;
  std::string bookId;
  std::string name;
  std::string icon = "shop";
  std::int64_t at = 0;  // sync stamp

  static Merchant fromJson(const Json& obj);
  Json toJson() const;
  Merchant copyWith(const MerchantChanges& changes) const;
  bool operator==(const Merchant&) const = default;
};

}  // namespace voma
