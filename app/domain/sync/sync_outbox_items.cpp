/*
 * Turns the waiting deletions, uploads and file drops into JSON and back. The fromJson methods
 * throw on a field they cannot accept, and outboxItemsFromJson catches that for one item at a
 * time, so the rest of a stored list still loads.
 */
#include "domain/sync/sync_outbox_items.h"

#include "domain/common/json_read.h"

namespace voma {

SyncVoid SyncVoid::fromJson(const Json& obj) {
  SyncVoid item;
  item.bookId = readText(obj, "bookId");
  item.id = readText(obj, "id");
  item.accountId = readText(obj, "accountId");
  item.toAccountId = readOptionalText(obj, "toAccountId");
  if (const Json* ids = presentValue(obj, "fileIds")) {
    if (!ids->is_array()) throw RecordTypeError("fileIds must be a list");
    for (const Json& each : *ids) item.fileIds.push_back(textForm(each));
  }
  if (const Json* records = presentValue(obj, "records")) item.records = opRecordsFromJson(*records);
  return item;
}

Json SyncVoid::toJson() const {
  Json obj = Json::object();
  obj["bookId"] = bookId;
  obj["id"] = id;
  obj["accountId"] = accountId;
  obj["toAccountId"] = toAccountId ? Json(*toAccountId) : Json(nullptr);
  obj["fileIds"] = fileIds;
  // Written only when there are some; fromJson leaves the list empty when the key is absent, so
  // both forms read back alike.
  if (!records.empty()) {
    Json list = Json::array();
    for (const OpRecord& record : records) list.push_back(record.toJson());
    obj["records"] = std::move(list);
  }
  return obj;
}

SyncFileUp SyncFileUp::fromJson(const Json& obj) {
  // Filled by position, so the order must follow the struct's fields. All are strings, and a
  // swapped pair would still compile.
  return {readText(obj, "bookId"), readText(obj, "fileId"), readText(obj, "bucketId")};
}

Json SyncFileUp::toJson() const { return Json{{"bookId", bookId}, {"fileId", fileId}, {"bucketId", bucketId}}; }

SyncFileDrop SyncFileDrop::fromJson(const Json& obj) {
  return {readText(obj, "bookId"), readText(obj, "txId"), readText(obj, "fileId"), readText(obj, "bucketId")};
}

Json SyncFileDrop::toJson() const {
  return Json{{"bookId", bookId}, {"txId", txId}, {"fileId", fileId}, {"bucketId", bucketId}};
}

template <class Item>
OutboxItemsRead<Item> outboxItemsFromJson(const Json& list) {
  OutboxItemsRead<Item> read;
  if (!list.is_array()) return read;
  for (const Json& each : list) {
    try {
      if (!each.is_object()) throw RecordTypeError("an outbox item must be an object");
      // The item is appended only after fromJson returns, so a half-read one never enters the
      // list.
      read.items.push_back(Item::fromJson(each));
    } catch (const RecordError&) {
      ++read.skipped;
    }
  }
  return read;
}

// The template's body is in this source file, so each item type used elsewhere needs its own
// instantiation here or linking fails.
template OutboxItemsRead<SyncVoid> outboxItemsFromJson<SyncVoid>(const Json&);
template OutboxItemsRead<SyncFileUp> outboxItemsFromJson<SyncFileUp>(const Json&);
template OutboxItemsRead<SyncFileDrop> outboxItemsFromJson<SyncFileDrop>(const Json&);

}  // namespace voma
