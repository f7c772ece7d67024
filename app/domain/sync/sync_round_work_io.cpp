#include "domain/sync/sync_round_work_io.h"

#include <cmath>

#include "domain/common/json.h"
#include "domain/sync/cloud_sync_client.h"

namespace voma {
namespace {

std::string textOf(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

std::map<std::string, std::string> textMap(const Json& state, const char* key) {
  std::map<std::string, std::string> out;
  const auto found = state.find(key);
  if (found == state.end() || !found->is_object()) return out;
  for (const auto& [name, value] : found->items()) out[name] = textOf(value);
  return out;
}

Json objectOf(const std::map<std::string, std::string>& map) {
  Json out = Json::object();
  for (const auto& [key, value] : map) out[key] = value;
  return out;
}

}  // namespace

SyncRoundWork newRoundWork(const SyncBookArgs& args, CloudSyncClient& client, SyncBookKeys& bookKeys,
                           SyncBookPlace place) {
  return SyncRoundWork{args, client, bookKeys, std::move(place), SyncDevice{}, Json::object(), {}, {}, {}, {}, {},
                       {},   {},     {},       QElapsedTimer{}};
}

void loadRoundWork(SyncRoundWork& work) {
  if (!work.state.is_object()) work.state = Json::object();
  work.synced = textMap(work.state, "synced");
  work.keys = textMap(work.state, "deks");
  work.wraps = textMap(work.state, "wraps");
  work.pushed.clear();
  if (const auto pushed = work.state.find("pushed"); pushed != work.state.end() && pushed->is_array()) {
    for (const Json& key : *pushed) work.pushed.insert(textOf(key));
  }
  work.heldBuckets.clear();
  if (const auto gaps = work.state.find("pullGaps"); gaps != work.state.end() && gaps->is_object()) {
    for (const auto& [bucket, seq] : gaps->items()) {
      if (seq.is_number()) work.heldBuckets[bucket] = static_cast<std::int64_t>(std::trunc(seq.get<double>()));
    }
  }
}

QCoro::Task<void> saveRoundState(SyncRoundWork& work) {
  co_await work.client.secrets().saveBook(work.place.bookId, work.state);
}

QCoro::Task<void> saveRoundProgress(SyncRoundWork& work, bool withKeys) {
  Json pushed = Json::array();
  for (const std::string& key : work.pushed) pushed.push_back(key);
  work.state["pushed"] = std::move(pushed);
  work.state["synced"] = objectOf(work.synced);
  if (withKeys) {
    work.state["deks"] = objectOf(work.keys);
    work.state["wraps"] = objectOf(work.wraps);
  }
  co_await saveRoundState(work);
}

bool holdsBucketKey(const SyncRoundWork& work, const std::string& bucketId) {
  const auto found = work.keys.find(bucketId);
  return found != work.keys.end() && !found->second.empty();
}

bool roundJoined(const SyncRoundWork& work) {
  return work.state.is_object() && work.state.value("joined", Json(false)) == Json(true);
}

}  // namespace voma
