#pragma once
// The categories and accounts one scene of the create-book wizard will make,
// edited in place until the book is created. Level-1 categories carry isParent;
// a level-2 category names its parent and shares its type and group.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/records/account_draft.h"
#include "domain/records/category.h"

namespace voma {

struct SceneDrafts {
  std::vector<Category> categories;
  std::vector<AccountDraft> accounts;

  // Removes a level-1 category with every level-2 category under it, or one level-2 category.
  void removeCategory(const std::string& id);
  // Replaces the category of the same id where it stands, else appends it.
  void putCategory(const Category& category);
  std::optional<Category> category(const std::string& id) const;
  std::vector<Category> parents(TxType type) const;
  std::vector<Category> children(const std::string& parentId) const;
  // Some level-1 category of the type has a level-2 category of the same type.
  bool hasCategoryPair(TxType type) const;
  // Some account has a name that is not blank.
  bool hasNamedAccount() const;
};

}  // namespace voma
