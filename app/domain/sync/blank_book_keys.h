#pragma once
// The book-keys calls answered as a server with nothing to tell would answer
// them: no devices, no grants, no documents to place, no key requests. It stands
// where the real calls are not wired in yet, and tests build their doubles on it.
#include "domain/sync/sync_book_keys.h"

namespace voma {

class BlankBookKeys : public SyncBookKeys {
 public:
  QCoro::Task<std::map<std::string, std::string>> bookDevices(CloudSyncClient&, SyncBookPlace, SyncDevice) override {
    co_return std::map<std::string, std::string>{};
  }
  QCoro::Task<GrantMerge> mergeGrantedDeks(CloudSyncClient&, SyncBookPlace, SyncDevice, bool, Json&, BucketKeys&,
                                           SelfWraps&) override {
    co_return GrantMerge{};
  }
  QCoro::Task<std::optional<std::string>> placeDocBuckets(CloudSyncClient&, SyncBookPlace, SyncDevice, DocBucketPlan,
                                                          Json&, BucketKeys&) override {
    co_return std::nullopt;
  }
  QCoro::Task<KeyRepair> repairBucketKeys(CloudSyncClient&, SyncBookPlace, SyncDevice, Json&, BucketKeys&) override {
    co_return KeyRepair{std::nullopt, false};
  }
};

}  // namespace voma
