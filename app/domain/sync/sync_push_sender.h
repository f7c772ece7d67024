#pragma once
// Posting a push's operations: the pending batch, slices that are halved when the
// server refuses them until the refusing operation is found, single posts, and
// what the server took (recorded and saved after every accepted request).
#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/sync/sync_push_plan.h"

namespace voma {

inline constexpr std::size_t kPushBatchLimit = 1024;

// Items of a push, in the order they go; each points into what `PushSender` was
// told keeps them (the push's plan), so that a batch is never copied on its way.
using PushBatch = std::vector<const PushItem*>;

class PushSender {
 public:
  // `items` keeps every item a batch points to; a request body is made on a
  // worker, which holds it meanwhile.
  PushSender(SyncRoundWork& work, std::int64_t total, std::shared_ptr<const void> items)
      : work_(work), total_(total), items_(std::move(items)) {}

  // Seals and posts the items as one batch; a refused batch is split in halves
  // and each half sent again. The first refusing operation's error word, or none.
  QCoro::Task<std::optional<std::string>> sendSlice(PushBatch items);
  // One record alone, with no progress of its own.
  QCoro::Task<std::optional<std::string>> postOne(const std::string& bucketId, const std::string& text);

  // The batch whole groups make, sent as one; afterwards every group of `keys`
  // whose items the server now holds is finished. The batch's error word, or none.
  QCoro::Task<std::optional<std::string>> sendGroups(PushBatch items, std::vector<std::string> keys);
  // The batch the next send will post, or none: its request body is sealed and
  // written while the one before it is on its way.
  void setFollowing(const PushBatch* following) { following_ = following; }

  // The item's text is what the server holds under its key: its digest is the
  // synced one, or, with no digest known, its key was pushed.
  bool itemSent(const PushItem& item) const;
  void finish(const std::string& queueKey, const std::string& itemDigest);
  void countAccepted(std::int64_t count);
  void reportPush() const;

  std::vector<std::string> done;
  std::int64_t pushedCount = 0;
  std::optional<std::string> pushedFace;

 private:
  // A request body made ahead, for the items it was made of.
  struct Prepared {
    PushBatch items;
    QCoro::Task<Bytes> body;
  };

  QCoro::Task<std::optional<std::string>> sendItems(const PushBatch& items);
  QCoro::Task<int> post(const PushBatch& items, std::shared_ptr<const void> keeper);
  QCoro::Task<Bytes> body(PushBatch items, std::shared_ptr<const void> keeper);
  void prepareFollowing();
  QCoro::Task<void> recordAccepted(const PushBatch& items);

  SyncRoundWork& work_;
  std::int64_t total_;
  std::shared_ptr<const void> items_;
  std::string lastError_;
  const PushBatch* following_ = nullptr;
  std::optional<Prepared> prepared_;
};

}  // namespace voma
