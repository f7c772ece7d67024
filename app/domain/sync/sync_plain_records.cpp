/*
 * Builds the JSON body of a sync record, one builder for each kind it puts out, and selects the
 * change records that go inside the header and account bodies. A caller first picks the records
 * with syncHeaderRecords or syncAccountRecords, then hands them to the matching builder. Nothing
 * here keeps state, so equal arguments give equal bodies.
 */
#include "domain/sync/sync_plain_records.h"

#include <algorithm>

#include "domain/access/book_doc.h"
#include "domain/common/json.h"
#include "domain/records/account.h"
#include "domain/records/book.h"
#include "domain/records/category.h"
#include "domain/records/op_record.h"
#include "domain/records/tx.h"

namespace voma {

// An account record with no subjectId matches no account, so it counts as gone and goes with the
// header too. With accounts {a1}, a book record and account records for a1 and a2, the book record
// and the one for a2 are chosen, in input order.
std::vector<OpRecord> syncHeaderRecords(const std::vector<OpRecord>& records, const std::vector<Account>& accounts) {
  std::vector<OpRecord> chosen;
  for (const OpRecord& record : records) {
    const bool ofGoneAccount =
        record.scope == "account" &&
        std::none_of(accounts.begin(), accounts.end(),
                     [&](const Account& account) { return record.subjectId && *record.subjectId == account.id; });
    if (record.scope == "book" || ofGoneAccount) chosen.push_back(record);
  }
  return chosen;
}

// Only subjectId is compared here, not scope.
std::vector<OpRecord> syncAccountRecords(const std::vector<OpRecord>& records, const std::string& accountId) {
  std::vector<OpRecord> chosen;
  std::copy_if(records.begin(), records.end(), std::back_inserter(chosen),
               [&](const OpRecord& record) { return record.subjectId && *record.subjectId == accountId; });
  return chosen;
}

Json syncCategoryPlain(const Category& category) {
  Json plain = category.toJson();
  plain.erase("bookId");
  return plain;
}

Json headerSyncPlain(const Book& book, const std::vector<Category>& categories,
                     const std::vector<OpRecord>& headerRecords) {
  Json plain = Json::object();
  plain["kind"] = "header_put";
  plain["name"] = book.name;
  plain["baseCurrency"] = book.baseCurrency;
  plain["nameAt"] = book.nameAt;
  plain["currencyAt"] = book.currencyAt;
  // An empty list leaves the member out instead of writing an empty array, so a header without
  // change records has one form only. The account and void builders do the same.
  if (!headerRecords.empty()) plain["records"] = recordsToJson(headerRecords);
  Json list = Json::array();
  for (const Category& category : categories) list.push_back(syncCategoryPlain(category));
  plain["categories"] = std::move(list);
  return plain;
}

// A time of 0 or less is left out, so the default gives a body with no "at" member. A missing file
// id and an empty one both become null, which readers take as a cleared cover.
Json coverSyncPlain(const std::optional<std::string>& fileId, std::int64_t at) {
  Json plain = Json::object();
  if (at > 0) plain["at"] = at;
  plain["kind"] = "cover_put";
  plain["fileId"] = fileId && !fileId->empty() ? Json(*fileId) : Json(nullptr);
  return plain;
}

Json accountSyncPlain(const Account& account, const std::vector<OpRecord>& records) {
  Json plain = Json::object();
  plain["kind"] = "account_put";
  plain["account"] = account.toJson();
  if (!records.empty()) plain["records"] = recordsToJson(records);
  return plain;
}

Json txSyncPlain(const Tx& tx) {
  Json plain = Json::object();
  plain["kind"] = "tx_put";
  plain["version"] = 1;
  plain["tx"] = tx.toJson();
  return plain;
}

Json txVoidSyncPlain(const std::string& txId, const std::vector<OpRecord>& records) {
  Json plain = Json::object();
  plain["kind"] = "tx_void";
  plain["version"] = 1;
  plain["txId"] = txId;
  if (!records.empty()) plain["records"] = recordsToJson(records);
  return plain;
}

Json docSyncPlain(const BookDoc& doc) {
  Json plain = Json::object();
  plain["kind"] = "doc_put";
  plain["doc"] = doc.toJson();
  return plain;
}

// The main account always comes first. A to-account equal to it is not filtered out and appears
// twice.
std::vector<std::string> syncTouchedAccounts(const std::string& accountId,
                                             const std::optional<std::string>& toAccountId) {
  std::vector<std::string> accounts{accountId};
  if (toAccountId && !toAccountId->empty()) accounts.push_back(*toAccountId);
  return accounts;
}

}  // namespace voma
