/*
 * Turns a book's configuration and its ledger into JSON and back. Both directions spell out the
 * same keys, so a key added to one has to be added to the other. Lists go through one shared
 * reader, and single-object sections fall back to an empty object.
 */
#include "domain/vault/book_payloads.h"

#include "domain/common/json_read.h"

namespace voma {
namespace {

template <class T>
std::vector<T> readList(const Json& obj, std::string_view key) {
  return readObjectList<T>(obj, key, [](const Json& item) { return T::fromJson(item); });
}


// A missing key, null or an array all give {}, so the section's own fromJson is handed an object
// in each case.
Json objectOrEmpty(const Json& obj, const char* key) {
  const auto it = obj.find(key);
  return it != obj.end() && it->is_object() ? *it : Json::object();
}

}  // namespace

BookConfigPayload BookConfigPayload::fromJson(const Json& obj) {
  BookConfigPayload payload;
  payload.book = Book::fromJson(objectOrEmpty(obj, "book"));
  payload.members = readList<Person>(obj, "members");
  payload.accounts = readList<Account>(obj, "accounts");
  payload.merchants = readList<Merchant>(obj, "merchants");
  payload.ownerDevices = readList<OwnerDevice>(obj, "ownerDevices");
  payload.permGroups = readList<PermissionGroup>(obj, "permGroups");
  payload.pipelines = readList<DocPipeline>(obj, "pipelines");
  payload.features = BookFeatures::fromJson(objectOrEmpty(obj, "features"));
  // No key and an empty list stay apart: [] comes back as [], while a book without the key is
  // written without it again.
  if (obj.contains("categories")) payload.categories = readList<Category>(obj, "categories");
  payload.fx = BookFx::fromJson(objectOrEmpty(obj, "fx"));
  const auto records = obj.find("records");
  if (records != obj.end()) payload.records = opRecordsFromJson(*records);
  return payload;
}

Json BookConfigPayload::toJson() const {
  Json obj = Json::object();
  obj["book"] = book.toJson();
  obj["members"] = recordsToJson(members);
  obj["accounts"] = recordsToJson(accounts);
  obj["merchants"] = recordsToJson(merchants);
  obj["ownerDevices"] = recordsToJson(ownerDevices);
  obj["permGroups"] = recordsToJson(permGroups);
  obj["pipelines"] = recordsToJson(pipelines);
  obj["features"] = features.toJson();
  if (categories) obj["categories"] = recordsToJson(*categories);
  obj["fx"] = fx.toJson();
  // An empty list leaves the key out, which fromJson reads back as no records.
  if (!records.empty()) obj["records"] = recordsToJson(records);
  return obj;
}

BookLedgerPayload BookLedgerPayload::fromJson(const Json& obj) {
  // The braces fill the fields by position, so this order must follow the struct's.
  return BookLedgerPayload{readList<Tx>(obj, "transactions"), readList<BookDoc>(obj, "bookDocs"),
                           readList<ComposeShortcut>(obj, "shortcuts")};
}

Json BookLedgerPayload::toJson() const {
  Json obj = Json::object();
  obj["transactions"] = recordsToJson(transactions);
  obj["bookDocs"] = recordsToJson(bookDocs);
  obj["shortcuts"] = recordsToJson(shortcuts);
  return obj;
}

}  // namespace voma
