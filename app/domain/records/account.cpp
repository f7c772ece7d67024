/*
 * Converts accounts to and from JSON and applies changes to a copy. Types are written by
 * accountTypeName and read by accountTypeFromText over the same name table, so each type survives
 * a round trip. Reading passes fallbacks for currency, icon and colour.
 */
#include "domain/records/account.h"

#include "domain/common/json_read.h"

namespace voma {

// The enum value is the index into the table, so both must keep the same order: virtual_ is 4 and
// gives "virtual". A value outside the table throws std::out_of_range.
std::string_view accountTypeName(AccountType type) {
  return kAccountTypeNames.at(static_cast<std::size_t>(type));
}

bool usesMerchant(AccountType type) {
  return type == AccountType::platform || type == AccountType::liability ||
         type == AccountType::receivable;
}

AccountType accountTypeFromText(const std::optional<std::string>& text) {
  if (!text) return AccountType::cash;
  // These two are not in the name table; without this line they would end as cash.
  if (*text == "fund" || *text == "stock") return AccountType::invest;
  for (std::size_t i = 0; i < kAccountTypeNames.size(); ++i) {
    if (kAccountTypeNames[i] == *text) return static_cast<AccountType>(i);
  }
  return AccountType::cash;
}

Account Account::fromJson(const Json& obj) {
  Account account;
  account.id = readText(obj, "id");
  account.bookId = readText(obj, "bookId");
  account.name = readText(obj, "name");
  account.currency = readText(obj, "currency", "CNY");
  account.icon = readText(obj, "icon", "coins");
  account.color = readInt(obj, "color", kDefaultAccountColor);
  account.openingCents = readInt(obj, "openingCents");
  account.type = accountTypeFromText(readOptionalText(obj, "type"));
  account.merchantId = readOptionalText(obj, "merchantId");
  account.hidden = readBool(obj, "hidden");
  account.at = syncAtFromJson(presentValue(obj, "at"));
  return account;
}

Json Account::toJson() const {
  Json obj = Json::object();
  obj["id"] = id;
  obj["bookId"] = bookId;
  obj["name"] = name;
  obj["currency"] = currency;
  obj["icon"] = icon;
  obj["color"] = color;
  obj["openingCents"] = openingCents;
  obj["type"] = accountTypeName(type);
  putNullable(obj, "merchantId", merchantId);
  obj["hidden"] = hidden;
  // A stamp of 0 is left out of the JSON.
  if (at > 0) obj["at"] = at;
  return obj;
}

// An empty optional keeps the old value. For hidden the test asks whether a value is given, so
// false can be set too.
Account Account::copyWith(const AccountChanges& c) const {
  Account copy = *this;
  if (c.name) copy.name = *c.name;
  if (c.currency) copy.currency = *c.currency;
  if (c.icon) copy.icon = *c.icon;
  if (c.hidden) copy.hidden = *c.hidden;
  if (c.openingCents) copy.openingCents = *c.openingCents;
  if (c.changedAt) copy.at = *c.changedAt;
  return copy;
}

}  // namespace voma
