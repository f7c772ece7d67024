#pragma once
// Items that wait in a cloud book's outbox beside its queue keys: the deletion of
// a transaction with its attachment files, an attachment upload, and the deletion
// of an uploaded attachment that an edit removed.
#include <optional>
#include <string>
#include <vector>

#include "domain/common/json_fwd.h"
#include "domain/records/op_record.h"

namespace voma {

struct SyncVoid {
  std::string bookId;
  std::string id;  // the deleted transaction
  std::string accountId;
  std::optional<std::string> toAccountId;
  std::vector<std::string> fileIds;
  std::vector<OpRecord> records;  // travel with the deletion, the delete record last

  static SyncVoid fromJson(const Json& obj);
  Json toJson() const;
};

struct SyncFileUp {
  std::string bookId;
  std::string fileId;
  std::string bucketId;

  static SyncFileUp fromJson(const Json& obj);
  Json toJson() const;
  bool operator==(const SyncFileUp&) const = default;
};

struct SyncFileDrop {
  std::string bookId;
  std::string txId;
  std::string fileId;
  std::string bucketId;  // the account that held the file

  static SyncFileDrop fromJson(const Json& obj);
  Json toJson() const;
  bool operator==(const SyncFileDrop&) const = default;
};

// A stored list of outbox items: every item that reads is kept, one that does not
// (not an object, or a field of the wrong type) is skipped and counted, so one
// damaged item never costs the others. A value that is not a list gives nothing.
template <class Item>
struct OutboxItemsRead {
  std::vector<Item> items;
  std::size_t skipped = 0;
};
template <class Item>
OutboxItemsRead<Item> outboxItemsFromJson(const Json& list);

}  // namespace voma
