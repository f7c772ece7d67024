#pragma once
// A category of a book. Categories form two levels: a parent heading
// (isParent, no parentId) and its children, all of one transaction type.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/common/json_fwd.h"
#include "domain/records/tx.h"

namespace voma {

enum class CategoryGroup { life, business, invest, crypto };
inline constexpr std::array<std::string_view, 4> kCategoryGroupNames{"life", "business", "invest", "crypto"};
std::string_view categoryGroupName(CategoryGroup group);

inline constexpr std::int64_t kDefaultCategoryColor = 0xff6b6560;

struct CategoryChanges {
  std::optional<std::string> bookId;
  std::optional<std::string> name;
  std::optional<std::string> icon;
  std::optional<std::int64_t> color;
  std::optional<std::string> parentId;
  std::optional<std::int64_t> changedAt;
};

struct Category {
  std::string id;
  std::string bookId;
  std::string name;
  std::string icon = "other";
  std::int64_t color = kDefaultCategoryColor;  // ARGB
  CategoryGroup group = CategoryGroup::life;
  TxType type = TxType::expense;
  std::optional<std::string> parentId;
  bool isParent = false;
  std::int64_t at = 0;  // sync stamp

  static Category fromJson(const Json& obj);
  Json toJson() const;
  // Group, type and isParent are kept; a parent can be changed but never removed.
  Category copyWith(const CategoryChanges& changes) const;
  bool operator==(const Category&) const = default;
};

}  // namespace voma
