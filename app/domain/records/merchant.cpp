/*
 * Converts a merchant to and from JSON and makes edited copies, in which id and bookId stay as
 * they were.
 */
#include "domain/records/merchant.h"

#include "domain/common/json_read.h"

namespace voma {

Merchant Merchant::fromJson(const Json& obj) {
  Merchant merchant;
  merchant.id = readText(obj, "id");
  merchant.bookId = readText(obj, "bookId");
  merchant.name = readText(obj, "name");
  merchant.icon = readText(obj, "icon", "shop");
  merchant.at = syncAtFromJson(presentValue(obj, "at"));
  return merchant;
}

Json Merchant::toJson() const {
  Json obj = Json::object();
  obj["id"] = id;
  obj["bookId"] = bookId;
  obj["name"] = name;
  obj["icon"] = icon;
  // Only a positive stamp is written.
  if (at > 0) obj["at"] = at;
  return obj;
}

Merchant Merchant::copyWith(const MerchantChanges& c) const {
  Merchant copy = *this;
  // An empty string still counts as a given value and replaces the name; only an empty optional
  // keeps it.
  if (c.name) copy.name = *c.name;
  if (c.icon) copy.icon = *c.icon;
  if (c.changedAt) copy.at = *c.changedAt;
  return copy;
}

}  // namespace voma
