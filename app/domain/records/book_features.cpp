/*
 * Reads and writes the switches of a book together with their sync stamp, and makes edited copies.
 * Each switch is stored under its own key and falls back to its own default when read.
 */
#include "domain/records/book_features.h"

#include "domain/common/json_read.h"

namespace voma {

BookFeatures BookFeatures::fromJson(const Json& obj) {
  BookFeatures features;
  // Returns before any key is looked up, so null gives the struct's own initial values.
  if (obj.is_null()) return features;
  // The fallbacks repeat the member initialisers of BookFeatures. Change both together, or a null
  // value and an empty object would read differently.
  features.expense = readBool(obj, "expense", true);
  features.income = readBool(obj, "income", true);
  features.transfer = readBool(obj, "transfer", true);
  features.advance = readBool(obj, "advance", false);
  features.collect = readBool(obj, "collect", false);
  features.reimburse = readBool(obj, "reimburse", false);
  features.payment = readBool(obj, "payment", false);
  features.changedAt = syncAtFromJson(presentValue(obj, "at"));
  return features;
}

Json BookFeatures::toJson() const {
  Json obj = Json::object();
  obj["expense"] = expense;
  obj["income"] = income;
  obj["transfer"] = transfer;
  obj["advance"] = advance;
  obj["collect"] = collect;
  obj["reimburse"] = reimburse;
  obj["payment"] = payment;
  if (changedAt > 0) obj["at"] = changedAt;
  return obj;
}

BookFeatures BookFeatures::copyWith(const BookFeaturesChanges& c) const {
  BookFeatures copy = *this;
  // The test asks whether a value was given, not whether it is true: an expense change holding
  // false enters the branch and switches expense off.
  if (c.expense) copy.expense = *c.expense;
  if (c.income) copy.income = *c.income;
  if (c.transfer) copy.transfer = *c.transfer;
  if (c.advance) copy.advance = *c.advance;
  if (c.collect) copy.collect = *c.collect;
  if (c.reimburse) copy.reimburse = *c.reimburse;
  if (c.payment) copy.payment = *c.payment;
  if (c.changedAt) copy.changedAt = *c.changedAt;
  return copy;
}

}  // namespace voma
