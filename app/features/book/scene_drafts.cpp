/*
 * Looks up and edits the categories of one wizard scene and answers whether it has enough to work
 * with. Categories of both levels share one flat vector, linked by parentId, so each query is a
 * linear scan that keeps the vector's order. The queries return copies: a change to a returned
 * category takes effect only through `putCategory`.
 */
#include "features/book/scene_drafts.h"

#include <algorithm>

#include "domain/common/white_space.h"

namespace voma {

void SceneDrafts::removeCategory(const std::string& id) {
  // Testing both id and parentId takes a parent and its children in one pass; an unknown id
  // removes nothing.
  std::erase_if(categories, [&id](const Category& each) { return each.id == id || each.parentId == id; });
}

void SceneDrafts::putCategory(const Category& category) {
  const auto at = std::find_if(categories.begin(), categories.end(),
                               [&category](const Category& each) { return each.id == category.id; });
  if (at == categories.end()) {
    categories.push_back(category);
  } else {
    *at = category;
  }
}

std::optional<Category> SceneDrafts::category(const std::string& id) const {
  const auto at = std::find_if(categories.begin(), categories.end(), [&id](const Category& each) { return each.id == id; });
  if (at == categories.end()) return std::nullopt;
  return *at;
}

std::vector<Category> SceneDrafts::parents(TxType type) const {
  std::vector<Category> found;
  std::copy_if(categories.begin(), categories.end(), std::back_inserter(found),
               [type](const Category& each) { return each.isParent && each.type == type; });
  return found;
}

// The type is not compared here, which is why `hasCategoryPair` checks it on each child itself.
std::vector<Category> SceneDrafts::children(const std::string& parentId) const {
  std::vector<Category> found;
  std::copy_if(categories.begin(), categories.end(), std::back_inserter(found),
               [&parentId](const Category& each) { return !each.isParent && each.parentId == parentId; });
  return found;
}

// A parent without children does not count, nor does one whose children are all of another type.
bool SceneDrafts::hasCategoryPair(TxType type) const {
  const std::vector<Category> level1 = parents(type);
  return std::any_of(level1.begin(), level1.end(), [this, type](const Category& parent) {
    const std::vector<Category> level2 = children(parent.id);
    return std::any_of(level2.begin(), level2.end(), [type](const Category& child) { return child.type == type; });
  });
}

// A name made only of white space counts as blank, and an empty account list gives false.
bool SceneDrafts::hasNamedAccount() const {
  return std::any_of(accounts.begin(), accounts.end(),
                     [](const AccountDraft& each) { return !trimWhiteSpace(each.name).empty(); });
}

}  // namespace voma
