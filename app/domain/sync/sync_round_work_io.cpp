#include "domain/sync/sync_round_work_io.h"

#include <QCoro/QCoroFuture>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <utility>

#include "domain/common/json.h"
#include "domain/common/json_member.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/on_worker.h"
#include "domain/sync/release_in_turns.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_state_text.h"

namespace voma {
namespace {

// A large state holds the book's digests: a member the round adds to it on the
// UI thread must not outgrow its room, which would copy those trees whole.
constexpr std::size_t kStateRoom = 32;

std::string textOf(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

std::map<std::string, std::string> textMap(const Json& state, const char* key) {
  std::map<std::string, std::string> out;
  const auto found = state.find(key);
  if (found == state.end() || !found->is_object()) return out;
  for (const auto& [name, value] : found->items()) out[name] = textOf(value);
  return out;
}

// The map's keys are distinct already: appended without the ordered object's
// search for each key, which would make a large map quadratic.
Json objectOf(const std::map<std::string, std::string>& map) {
  Json out = Json::object();
  auto& rows = static_cast<Json::object_t::Container&>(out.get_ref<Json::object_t&>());
  rows.reserve(map.size());
  for (const auto& [key, value] : map) rows.emplace_back(key, value);
  return out;
}

// What one save takes to a worker and brings back: the state's text with the
// pushed keys and synced digests put in, and with `intoState` the state too.
struct SaveJob {
  Json state;
  std::map<std::string, std::string> synced;
  std::set<std::string> pushed;
  bool intoState = true;
  std::string text;
  std::exception_ptr error;

  void run() {
    try {
      if (!intoState) {
        text = syncStateText(state, pushed, synced);
        return;
      }
      // A whole book's keys each: the state's own lists are made on a second
      // worker while this one writes the text, which reads the sets alone.
      QFuture<StateLists> making = QtConcurrent::run([this] { return StateLists{arrayOf(pushed), objectOf(synced)}; });
      const auto made = qScopeGuard([&making] { making.waitForFinished(); });
      text = syncStateText(state, pushed, synced);
      StateLists lists = making.result();
      state["pushed"].swap(lists.pushed);
      state["synced"].swap(lists.synced);
      makeRoomForMembers(state, kStateRoom);
    } catch (...) {
      error = std::current_exception();
    }
  }

 private:
  struct StateLists {
    Json pushed;
    Json synced;
  };

  static Json arrayOf(const std::set<std::string>& texts) {
    Json out = Json::array();
    out.get_ref<Json::array_t&>().reserve(texts.size());
    for (const std::string& text : texts) out.push_back(text);
    return out;
  }
};

}  // namespace

SyncRoundWork newRoundWork(const SyncBookArgs& args, CloudSyncClient& client, SyncBookKeys& bookKeys,
                           SyncBookPlace place) {
  return SyncRoundWork{args, client, bookKeys, std::move(place), SyncDevice{}, Json::object(), {}, {}, {}, {}, {},
                       {},   {},     {},       QElapsedTimer{}, std::nullopt};
}

namespace {

// The working copies a state holds, read out apart from the round's work so
// that a worker can do it.
struct WorkCopies {
  std::map<std::string, std::string> synced;
  BucketKeys keys;
  SelfWraps wraps;
  std::set<std::string> pushed;
  std::map<std::string, std::int64_t> heldBuckets;
};

WorkCopies copiesOf(const Json& state) {
  WorkCopies copies;
  copies.synced = textMap(state, "synced");
  copies.keys = textMap(state, "deks");
  copies.wraps = textMap(state, "wraps");
  if (const auto pushed = state.find("pushed"); pushed != state.end() && pushed->is_array()) {
    for (const Json& key : *pushed) copies.pushed.insert(textOf(key));
  }
  if (const auto gaps = state.find("pullGaps"); gaps != state.end() && gaps->is_object()) {
    for (const auto& [bucket, seq] : gaps->items()) {
      if (seq.is_number()) copies.heldBuckets[bucket] = static_cast<std::int64_t>(std::trunc(seq.get<double>()));
    }
  }
  return copies;
}

void takeCopies(SyncRoundWork& work, WorkCopies copies) {
  work.synced = std::move(copies.synced);
  work.keys = std::move(copies.keys);
  work.wraps = std::move(copies.wraps);
  work.pushed = std::move(copies.pushed);
  work.heldBuckets = std::move(copies.heldBuckets);
}

}  // namespace

// A large book's state holds a hundred thousand texts: they are read out on a
// worker that holds the state meanwhile.
QCoro::Task<void> loadRoundWork(SyncRoundWork& work) {
  if (!work.state.is_object()) work.state = Json::object();
  if (!largeSyncState(work.state)) {
    takeCopies(work, copiesOf(work.state));
    co_return;
  }
  auto state = std::make_shared<Json>(std::move(work.state));
  QCoro::Task<WorkCopies> reading = onWorker<WorkCopies>([state] {
    makeRoomForMembers(*state, kStateRoom);
    return copiesOf(*state);
  });
  WorkCopies copies = co_await std::move(reading);
  work.state = std::move(*state);
  takeCopies(work, std::move(copies));
}

QCoro::Task<void> saveRoundState(SyncRoundWork& work) {
  co_await work.client.secrets().saveBookInPlace(work.place.bookId, work.state);
}

// A large book's state is tens of megabytes of text: it is built and written out
// on a worker so that the UI thread keeps drawing. The job owns what it works on,
// so a round that is dropped meanwhile leaves it nothing dangling.
QCoro::Task<void> saveProgress(SyncRoundWork& work, bool withKeys, bool intoState) {
  if (withKeys) {
    work.state["deks"] = objectOf(work.keys);
    work.state["wraps"] = objectOf(work.wraps);
  }
  auto job = std::make_shared<SaveJob>();
  job->state = std::move(work.state);
  job->synced = std::move(work.synced);
  job->pushed = std::move(work.pushed);
  job->intoState = intoState;
  QFuture<void> worker = QtConcurrent::run([job] { job->run(); });
  co_await worker;
  work.state = std::move(job->state);
  work.synced = std::move(job->synced);
  work.pushed = std::move(job->pushed);
  if (job->error) std::rethrow_exception(job->error);
  work.syncedInText = work.synced.size();
  co_await work.client.secrets().writeSecret(syncBookEntry(work.place.bookId), std::move(job->text));
}

QCoro::Task<void> saveRoundProgress(SyncRoundWork& work, bool withKeys) {
  co_await saveProgress(work, withKeys, true);
}

bool roundProgressGrown(const SyncRoundWork& work) {
  constexpr std::size_t kAlwaysSavedBelow = 4096;
  const auto saved = work.state.find("synced");
  const std::size_t inState = saved != work.state.end() && saved->is_object() ? saved->size() : 0;
  const std::size_t before = std::max(inState, work.syncedInText);
  const std::size_t now = work.synced.size();
  return before < kAlwaysSavedBelow || now >= before + before / 2;
}

QCoro::Task<void> saveGrownPushProgress(SyncRoundWork& work) {
  if (roundProgressGrown(work)) co_await saveProgress(work, true, false);
}

// The state's tree was read and grown on workers and is let go on one; the
// round's sets grew on the UI thread, key by key, and are let go here in turns.
void releaseRoundWork(SyncRoundWork& work) {
  releaseOnWorker(std::make_shared<Json>(std::exchange(work.state, Json::object())));
  releaseInTurns(std::make_shared<std::map<std::string, std::string>>(std::move(work.synced)));
  releaseInTurns(std::make_shared<std::set<std::string>>(std::move(work.pushed)));
  releaseInTurns(std::make_shared<std::map<std::string, std::string>>(std::move(work.reportDigests)));
}

bool holdsBucketKey(const SyncRoundWork& work, const std::string& bucketId) {
  const auto found = work.keys.find(bucketId);
  return found != work.keys.end() && !found->second.empty();
}

bool postsToCatalog(const SyncRoundWork& work) {
  if (!holdsBucketKey(work, "catalog")) return false;
  const auto cap = work.caps.find("catalog");
  return work.caps.empty() || (cap != work.caps.end() && cap->second == "write");
}

bool roundJoined(const SyncRoundWork& work) {
  return work.state.is_object() && work.state.value("joined", Json(false)) == Json(true);
}

}  // namespace voma
