#pragma once
// A sync rig for whole rounds: book-keys doubles and the arguments of one phase.
#include <functional>

#include "domain/sync/blank_book_keys.h"
#include "domain/sync/sync_round.h"
#include "domain/sync/tests/sync_rig.h"

namespace voma::test {

// Book keys that list the book's devices as the server has them and answer
// the rest as set here; a hook may throw to stand for a failing call.
struct ListingBookKeys : BlankBookKeys {
  std::map<std::string, std::string> caps;
  std::optional<std::string> owner;
  std::optional<std::string> docError;
  std::optional<std::string> repairError;
  std::function<void()> onMerge;

  QCoro::Task<std::map<std::string, std::string>> bookDevices(CloudSyncClient& client, SyncBookPlace place,
                                                              SyncDevice device) override {
    const SyncReply reply =
        co_await client.send(place.server, device, "GET", "/v1/books/" + place.bookId + "/devices", place.pin);
    std::map<std::string, std::string> devices;
    if (reply.status != 200) co_return devices;
    const Json listed = Json::parse(reply.text);
    for (const Json& row : listed["devices"]) {
      const std::string id = row["device_id"];
      devices[id] = row["enc_pubkey"];
      if (row["book_cap"] == "admin") devices[id + "|admin"] = row["enc_pubkey"];
    }
    co_return devices;
  }
  QCoro::Task<GrantMerge> mergeGrantedDeks(CloudSyncClient&, SyncBookPlace, SyncDevice, bool, Json&, BucketKeys&,
                                           SelfWraps&) override {
    if (onMerge) onMerge();
    GrantMerge merge;
    merge.caps = caps;
    merge.owner = owner;
    co_return merge;
  }
  QCoro::Task<std::optional<std::string>> placeDocBuckets(CloudSyncClient&, SyncBookPlace, SyncDevice, DocBucketPlan,
                                                          Json&, BucketKeys&) override {
    co_return docError;
  }
  QCoro::Task<KeyRepair> repairBucketKeys(CloudSyncClient&, SyncBookPlace, SyncDevice, Json&, BucketKeys&) override {
    co_return KeyRepair{repairError, true};
  }
};

struct RoundRig : SyncRig {
  RoundRig() { book.serverKey = "create-token"; }

  SyncBookArgs args(CloudSyncPhase phase = CloudSyncPhase::push) const {
    SyncBookArgs out;
    out.phase = phase;
    out.book = book;
    out.isOwner = phase == CloudSyncPhase::push;
    return out;
  }

  SyncReport round(const SyncBookArgs& args) { return runSync(runSyncRound(*client, keys, args)); }

  Json state() { return runTask(client->secrets().bookState(book.id)); }
  void saveState(const Json& state) { runTask(client->secrets().saveBook(book.id, state)); }

  // Keys held for the buckets (and write grants on the server), in one save.
  void holdBuckets(const std::vector<std::string>& buckets) {
    Json now = state();
    for (const std::string& bucket : buckets) {
      now["deks"][bucket] = bytesToBase64(Bytes(32, static_cast<unsigned char>(bucket.size())));
      server.grant(book.id, bucket, device.id, "write");
    }
    saveState(now);
  }

  ListingBookKeys keys;
};

}  // namespace voma::test
