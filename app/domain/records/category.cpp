/*
 * Converts a category to and from JSON and makes edited copies. Group and type are enums in memory
 * and names in JSON, translated through their name tables in both directions.
 */
#include "domain/records/category.h"

#include "domain/common/json_read.h"

namespace voma {

// Looks the name up by the enum's numeric value, so a new group must take the same position in the
// enum and in kCategoryGroupNames; at() throws when the table is too short.
std::string_view categoryGroupName(CategoryGroup group) {
  return kCategoryGroupNames.at(static_cast<std::size_t>(group));
}

Category Category::fromJson(const Json& obj) {
  Category category;
  category.id = readText(obj, "id");
  category.bookId = readText(obj, "bookId");
  category.name = readText(obj, "name");
  category.icon = readText(obj, "icon", "other");
  category.color = readInt(obj, "color", kDefaultCategoryColor);
  category.group = readEnum(obj, "group", kCategoryGroupNames, CategoryGroup::life);
  category.type = readEnum(obj, "type", kTxTypeNames, TxType::expense);
  category.parentId = readOptionalText(obj, "parentId");
  category.isParent = readBool(obj, "isParent");
  category.at = syncAtFromJson(presentValue(obj, "at"));
  return category;
}

Json Category::toJson() const {
  Json obj = Json::object();
  obj["id"] = id;
  obj["bookId"] = bookId;
  obj["name"] = name;
  obj["icon"] = icon;
  obj["color"] = color;
  obj["group"] = categoryGroupName(group);
  obj["type"] = txTypeName(type);
  putNullable(obj, "parentId", parentId);
  obj["isParent"] = isParent;
  // A stamp of 0 is the initial value, so the key is left out for a category without one.
  if (at > 0) obj["at"] = at;
  return obj;
}

Category Category::copyWith(const CategoryChanges& c) const {
  Category copy = *this;
  // Moving the copy to another book does not touch parentId; unless the same change set gives a
  // new parent, the copy still names the old one.
  if (c.bookId) copy.bookId = *c.bookId;
  if (c.name) copy.name = *c.name;
  if (c.icon) copy.icon = *c.icon;
  if (c.color) copy.color = *c.color;
  if (c.parentId) copy.parentId = c.parentId;
  if (c.changedAt) copy.at = *c.changedAt;
  return copy;
}

}  // namespace voma
