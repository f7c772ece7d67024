#pragma once
// Posting a push's operations: the pending batch, slices that are halved when the
// server refuses them until the refusing operation is found, single posts, and
// what the server took (recorded and saved after every accepted request).
#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/sync/sync_push_plan.h"

namespace voma {

inline constexpr std::size_t kPushBatchLimit = 1024;

class PushSender {
 public:
  PushSender(SyncRoundWork& work, std::int64_t total) : work_(work), total_(total) {}

  // Seals and posts the items as one batch; a refused batch is split in halves
  // and each half sent again. The first refusing operation's error word, or none.
  QCoro::Task<std::optional<std::string>> sendSlice(std::vector<PushItem> items);
  // One record alone, with no progress of its own.
  QCoro::Task<std::optional<std::string>> postOne(const std::string& bucketId, const std::string& text);

  // The batch whole groups make, sent as one; afterwards every group of `keys`
  // whose items the server now holds is finished. The batch's error word, or none.
  QCoro::Task<std::optional<std::string>> sendGroups(std::vector<PushItem> items, std::vector<std::string> keys);
  // The batch the next send will post, or none: its request body is sealed and
  // written while the one before it is on its way.
  void setFollowing(const std::vector<const PushItem*>* following) { following_ = following; }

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
  // What sealing a batch takes of its items, in their order.
  struct BatchTexts {
    std::vector<std::string> buckets;
    std::vector<Bytes> texts;
    std::vector<std::pair<std::string, std::string>> keys;  // bucket id and plain key of each
    void add(const PushItem& item);
  };
  // A request body made ahead, for the items it was made of.
  struct Prepared {
    std::vector<std::pair<std::string, std::string>> keys;
    QCoro::Task<Bytes> body;
    bool madeOf(const std::vector<PushItem>& items) const;
  };

  QCoro::Task<std::optional<std::string>> sendItems(const std::vector<PushItem>& items);
  QCoro::Task<int> post(const std::vector<PushItem>& items);
  QCoro::Task<Bytes> body(BatchTexts batch);
  void prepareFollowing();
  QCoro::Task<void> recordAccepted(const std::vector<PushItem>& items);

  SyncRoundWork& work_;
  std::int64_t total_;
  std::string lastError_;
  const std::vector<const PushItem*>* following_ = nullptr;
  std::optional<Prepared> prepared_;
};

}  // namespace voma
