/*
 * Converts transactions and their files to and from JSON, and copies, compares and sorts
 * transactions. Reading passes a view of the parsed tree to the field readers txOf and txFileOf,
 * while writing sets the keys here one by one, so the order of the statements is the order of the
 * keys in the text. A new member has to be carried through writing, copying and comparing
 * separately, since each names the members by hand.
 */
#include "domain/records/tx.h"

#include <algorithm>

#include "domain/common/json_read.h"
#include "domain/records/tx_fields.h"

namespace voma {

// The enum value is the index, so the names must stand in the order of the enumerators.
std::string_view txTypeName(TxType type) { return kTxTypeNames.at(static_cast<std::size_t>(type)); }

TxFile TxFile::fromJson(const Json& obj) { return txFileOf(JsonTreeView(obj)); }

Json TxFile::toJson() const {
  Json obj = Json::object();
  obj["id"] = id;
  obj["name"] = name;
  obj["size"] = size;
  obj["mime"] = mime;
  return obj;
}

Tx Tx::fromJson(const Json& obj) { return txOf(JsonTreeView(obj)); }

Json Tx::toJson() const {
  Json obj = Json::object();
  // Room for every member first: the ordered object copies its members, with
  // their trees, each time it grows (a large pull writes every entry this way).
  constexpr std::size_t kMostMembers = 21;
  // The ordered object is a vector of pairs underneath, and the cast reaches its reserve. The 21
  // counts all keys set below, optional ones included, so a new key should raise it.
  static_cast<Json::object_t::Container&>(obj.get_ref<Json::object_t&>()).reserve(kMostMembers);
  obj["id"] = id;
  obj["bookId"] = bookId;
  obj["type"] = txTypeName(type);
  obj["amountCents"] = amountCents;
  obj["currency"] = currency;
  obj["baseCents"] = baseCents;
  // putIfPresent leaves an absent value out, while putNullable below writes it as null.
  putIfPresent(obj, "baseRate", baseRate);
  putIfPresent(obj, "baseCurrency", baseCurrency);
  putIfPresent(obj, "baseEstimatedAt", baseEstimatedAt);
  obj["accountId"] = accountId;
  putNullable(obj, "toAccountId", toAccountId);
  putNullable(obj, "toAmountCents", toAmountCents);
  putNullable(obj, "categoryId", categoryId);
  obj["memberId"] = memberId;
  obj["happenedAt"] = dateTimeToJson(happenedAt);
  obj["note"] = note;
  obj["hiddenCounterparty"] = hiddenCounterparty;
  putNullable(obj, "docId", docId);
  obj["files"] = recordsToJson(files);
  if (!records.empty()) obj["records"] = recordsToJson(records);
  if (at > 0) obj["at"] = at;
  return obj;
}

// An empty optional in the changes keeps the present value. The id, bookId, docId and
// hiddenCounterparty are carried over untouched.
Tx Tx::copyWith(const TxChanges& c) const {
  Tx copy = *this;
  if (c.type) copy.type = *c.type;
  if (c.amountCents) copy.amountCents = *c.amountCents;
  if (c.currency) copy.currency = *c.currency;
  if (c.baseCents) copy.baseCents = *c.baseCents;
  if (c.baseRate) copy.baseRate = c.baseRate;
  if (c.baseCurrency) copy.baseCurrency = c.baseCurrency;
  if (c.baseEstimatedAt) copy.baseEstimatedAt = c.baseEstimatedAt;
  if (c.accountId) copy.accountId = *c.accountId;
  if (c.toAccountId) copy.toAccountId = c.toAccountId;
  if (c.toAmountCents) copy.toAmountCents = c.toAmountCents;
  if (c.categoryId) copy.categoryId = c.categoryId;
  if (c.memberId) copy.memberId = *c.memberId;
  if (c.happenedAt) copy.happenedAt = *c.happenedAt;
  if (c.note) copy.note = *c.note;
  if (c.files) copy.files = *c.files;
  if (c.records) copy.records = *c.records;
  if (c.changedAt) copy.at = *c.changedAt;
  // The clear flags come after the assignments, so a flag wins over a value given with it.
  if (c.clearToAccount) copy.toAccountId.reset();
  if (c.clearToAmount) copy.toAmountCents.reset();
  if (c.clearCategory) copy.categoryId.reset();
  return copy;
}

bool Tx::sameContent(const Tx& o) const {
  const auto sameRecordIds = [](const std::vector<OpRecord>& a, const std::vector<OpRecord>& b) {
    // With both ends given, lists of different length are unequal and neither is read past its
    // end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const OpRecord& x, const OpRecord& y) { return x.id == y.id; });
  };
  // The stamp at is left out on purpose of the comparison, and times count by whole milliseconds
  // because JSON keeps no more.
  return id == o.id && bookId == o.bookId && type == o.type && amountCents == o.amountCents &&
         currency == o.currency && baseCents == o.baseCents && baseRate == o.baseRate &&
         baseCurrency == o.baseCurrency && baseEstimatedAt == o.baseEstimatedAt &&
         accountId == o.accountId && toAccountId == o.toAccountId &&
         toAmountCents == o.toAmountCents && categoryId == o.categoryId &&
         memberId == o.memberId && note == o.note &&
         hiddenCounterparty == o.hiddenCounterparty && docId == o.docId &&
         Clock::toMillis(happenedAt) == Clock::toMillis(o.happenedAt) && files == o.files &&
         sameRecordIds(records, o.records);
}

// Negative means a comes first, being newer: times 2 and 1 give -1. Unlike sameContent, this
// compares the full time, so two entries within one millisecond can still be ordered.
int txByTime(const Tx& a, const Tx& b) {
  if (b.happenedAt < a.happenedAt) return -1;
  if (a.happenedAt < b.happenedAt) return 1;
  return 0;
}

void sortByTime(std::vector<Tx>& transactions) {
  // A stable sort is needed because equal times compare as 0 and must keep their order.
  std::stable_sort(transactions.begin(), transactions.end(),
                   [](const Tx& a, const Tx& b) { return txByTime(a, b) < 0; });
}

}  // namespace voma
