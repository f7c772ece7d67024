#pragma once
// The pull phase's rig: the sync rig's book and server, buckets whose keys this
// device holds, operations sealed and put on the server as another device would
// have pushed them, and one round's working state built from the stored sync
// state, with handlers that note what was pulled and how often pages were stored.
#include <vector>

#include "domain/sync/sync_absorb.h"
#include "domain/sync/sync_box.h"
#include "domain/sync/sync_round_work.h"
#include "domain/sync/tests/sync_rig.h"

namespace voma::test {

// A round that asks nothing of the book's keys: the pull phase never calls them.
struct NoBookKeys : SyncBookKeys {
  QCoro::Task<std::map<std::string, std::string>> bookDevices(CloudSyncClient&, SyncBookPlace, SyncDevice) override {
    co_return {};
  }
  QCoro::Task<GrantMerge> mergeGrantedDeks(CloudSyncClient&, SyncBookPlace, SyncDevice, bool, Json&, BucketKeys&,
                                           SelfWraps&) override {
    co_return {};
  }
  QCoro::Task<std::optional<std::string>> placeDocBuckets(CloudSyncClient&, SyncBookPlace, SyncDevice, DocBucketPlan,
                                                          Json&, BucketKeys&) override {
    co_return std::nullopt;
  }
  QCoro::Task<KeyRepair> repairBucketKeys(CloudSyncClient&, SyncBookPlace, SyncDevice, Json&, BucketKeys&) override {
    co_return {};
  }
};

inline Bytes freshBucketKey() { return BookCrypto::randomBytes(32); }

inline Json txPut(const std::string& id, const std::string& accountId) {
  return Json{{"kind", "tx_put"}, {"version", 1}, {"tx", {{"id", id}, {"accountId", accountId}}}};
}

struct PullRig : SyncRig {
  PullRig() {
    args.phase = CloudSyncPhase::pull;
    args.book = book;
    args.onPulled = [this](Json record) -> QCoro::Task<void> {
      pulled.push_back(std::move(record));
      co_return;
    };
    args.onPageStored = [this]() -> QCoro::Task<void> {
      ++pagesStored;
      co_return;
    };
  }

  // A bucket granted to this device, its key held.
  void bucket(const std::string& id) {
    keys[id] = freshBucketKey();
    holdBucket(id, keys[id]);
  }

  std::int64_t put(const std::string& bucketId, const Json& record, const std::string& writer = "peer-device") {
    const std::string text = record.dump();
    const Bytes box = sealSyncBoxes({keys.at(bucketId)}, {Bytes(text.begin(), text.end())}).front();
    return server.putOp(book.id, bucketId, bytesToBase64(box), writer);
  }

  Json state() { return runTask(client->secrets().bookState(book.id)); }
  void saveState(const Json& state) { runTask(client->secrets().saveBook(book.id, state)); }

  // A book already read up to `applied`, with every marker of a finished pull.
  void readUpTo(std::int64_t applied) {
    Json s = state();
    s["applied"] = applied;
    s["readBack"] = 3;
    s["catchUp"] = 2;
    s["durablePages"] = 2;
    saveState(s);
  }

  // One round's working state, as the round takes it from the stored state.
  std::unique_ptr<SyncRoundWork> work() {
    const Json s = state();
    std::map<std::string, std::int64_t> held;
    const Json gaps = s.value("pullGaps", Json::object());
    for (const auto& [bucket, seq] : gaps.items()) {
      if (seq.is_number()) held[bucket] = seq.get<std::int64_t>();
    }
    QElapsedTimer stopwatch;
    stopwatch.start();
    return std::unique_ptr<SyncRoundWork>(new SyncRoundWork{
        .args = args,
        .client = *client,
        .bookKeys = bookKeys,
        .place = {book.id, server.address(), server.pin()},
        .device = device,
        .state = s,
        .synced = s.value("synced", std::map<std::string, std::string>{}),
        .pushed = s.value("pushed", std::set<std::string>{}),
        .reportDigests = {},
        .keys = s.value("deks", BucketKeys{}),
        .wraps = s.value("wraps", SelfWraps{}),
        .heldBuckets = held,
        .caps = grants.caps,
        .grants = grants,
        .stopwatch = stopwatch,
        .accessError = std::nullopt,
    });
  }

  SyncReport pull() {
    auto w = work();
    return runSync(runPullPhase(*w));
  }

  std::vector<std::string> pulledTxIds() const {
    std::vector<std::string> ids;
    for (const Json& record : pulled) {
      if (record.value("kind", "") == "tx_put") ids.push_back(record["tx"]["id"].get<std::string>());
    }
    return ids;
  }

  std::map<std::string, Bytes> keys;
  SyncBookArgs args;
  NoBookKeys bookKeys;
  GrantMerge grants;
  std::vector<Json> pulled;
  int pagesStored = 0;
};

}  // namespace voma::test
