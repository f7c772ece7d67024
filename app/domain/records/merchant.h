#pragma once
// A merchant or customer of a book; accounts of some types belong to one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// New merchants' ids start "mer-"; books made before that rule hold wizard merchants
// whose ids start "merchant-", and their change records must still read as merchants.
inline bool isMerchantId(std::string_view id) { return id.starts_with("mer-") || id.starts_with("merchant-"); }

}  // namespace voma
