#pragma once
// The push phase's operations, gathered before anything is sent: one group per
// queue key (plus "owners" for the owner roster), in the order their first
// operation was added, and the queue keys finished without any operation.
#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/sync/sync_round_work.h"

namespace voma {

// The group of the owner roster's records, which no queue key names.
inline constexpr const char* kOwnersGroup = "owners";

struct PushItem {
  std::string bucketId;
  std::string plainKey;
  std::string json;    // the record's text as sealed
  std::string digest;  // of that text, worked out once
};

struct PushGroup {
  std::string queueKey;
  std::vector<PushItem> items;
};

struct PushPlan {
  std::vector<PushGroup> groups;
  std::unordered_map<std::string, std::size_t> groupIndex;  // queue key -> position in groups
  std::vector<std::string> extraDone;             // finished without an operation
  std::optional<std::string> catalogWord;         // "need_sync" or "forbidden"

  PushGroup& group(const std::string& queueKey);
  bool hasGroup(const std::string& queueKey) const { return groupIndex.contains(queueKey); }
};

// Every operation the book's queue asks for that this device may send, with the
// yields and preparation progress of a long book.
QCoro::Task<PushPlan> preparePush(SyncRoundWork& work);

// The digest a finished queue key is reported with: that of the whole catalog
// record for "catalog", else the given item's.
std::string pushReportDigest(const SyncRoundWork& work, const std::string& queueKey, const std::string& itemDigest);

// The item is in place on the server already: its digest is the synced one, or,
// with no digest known, its key was pushed (never for a catalog entry).
bool pushItemStale(const SyncRoundWork& work, const PushItem& item);

}  // namespace voma
