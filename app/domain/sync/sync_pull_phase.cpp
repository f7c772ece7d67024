#include <QDebug>
#include <algorithm>
#include <exception>
#include <iterator>

#include "domain/common/json.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/sync_absorb.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_round_work.h"
#include "domain/sync/sync_round_work_io.h"

namespace voma {
namespace {

constexpr std::size_t kHeldRetriesPerCall = 32;
constexpr std::int64_t kQuietBucketPull = 20;  // bucket pulls show progress only beyond this many ops

std::int64_t stateInt(const Json& state, const char* key) {
  const auto found = state.find(key);
  if (found == state.end() || !found->is_number()) return 0;
  return found->is_number_float() ? static_cast<std::int64_t>(found->get<double>()) : found->get<std::int64_t>();
}

bool stateTrue(const Json& state, const char* key) { return state.value(key, Json(false)) == Json(true); }

std::optional<std::set<std::string>> stateTexts(const Json& state, const char* key) {
  const auto found = state.find(key);
  if (found == state.end() || !found->is_array()) return std::nullopt;
  std::set<std::string> texts;
  for (const Json& item : *found) {
    if (item.is_string()) texts.insert(item.get<std::string>());
  }
  return texts;
}

bool hasKey(const BucketKeys& keys, const std::string& bucket) {
  const auto found = keys.find(bucket);
  return found != keys.end() && !found->second.empty();
}

// What the pages of one call have brought so far.
struct PullTally {
  std::int64_t got = 0;
  std::optional<std::string> name;
  bool sawCover = false;
  std::optional<std::string> coverFileId;
  bool sawCatalog = false;
  std::vector<std::int64_t> failed;
  std::optional<std::set<std::string>> grantedWithKey;  // none: the grants were not listed
};

class PullDriver {
 public:
  explicit PullDriver(SyncRoundWork& work) : work_(work), args_(work.args), state_(work.state) {}

  QCoro::Task<SyncReport> run() {
    const std::set<std::string> newGrants = grantsToCatchUp();
    const bool fromZero = startsFromZero();
    if (args_.onPullProgress) args_.onPullProgress(0, 0);
    if (auto error = co_await retryHeldBuckets()) co_return work_.fail(*error);
    if (!fromZero && !newGrants.empty()) {
      qDebug().noquote() << QString::fromStdString("voma sync " + work_.place.bookId + " grants +" +
                                                   std::to_string(newGrants.size()) + " catchup");
      for (const std::string& bucket : newGrants) {
        if (auto error = co_await pullPages(0, bucket, false, {})) co_return work_.fail(*error);
      }
    }
    const std::int64_t start = fromZero ? 0 : stateInt(state_, "applied");
    if (auto error = co_await pullPages(start, "", true, args_.onPullProgress)) co_return work_.fail(*error);
    if (!joinComplete()) co_return work_.fail("need_sync");
    co_await finishJoinPull();
    co_return report();
  }

 private:
  std::set<std::string> grantsToCatchUp() {
    const GrantMerge& grants = work_.grants;
    std::set<std::string> fresh = grants.added;
    if (grants.granted) {
      tally_.grantedWithKey.emplace();
      for (const std::string& bucket : *grants.granted) {
        if (hasKey(work_.keys, bucket)) tally_.grantedWithKey->insert(bucket);
      }
    }
    const std::optional<std::set<std::string>> readGrants = stateTexts(state_, "readGrants");
    if (tally_.grantedWithKey && readGrants) {
      std::set_difference(tally_.grantedWithKey->begin(), tally_.grantedWithKey->end(), readGrants->begin(),
                          readGrants->end(), std::inserter(fresh, fresh.end()));
    }
    return fresh;
  }

  bool startsFromZero() const {
    return (args_.onPageStored && stateInt(state_, "durablePages") != 2) || stateInt(state_, "readBack") < 3 ||
           work_.grants.moved || stateInt(state_, "catchUp") < 2;
  }

  // Buckets held back in earlier calls are read again from just before their gap.
  QCoro::Task<std::optional<std::string>> retryHeldBuckets() {
    std::vector<std::pair<std::string, std::int64_t>> retry;
    for (const auto& entry : work_.heldBuckets) {
      if (retry.size() == kHeldRetriesPerCall) break;
      retry.push_back(entry);
    }
    for (const auto& [bucket, seq] : retry) {
      work_.heldBuckets.erase(bucket);
      if (auto error = co_await pullPages(std::max<std::int64_t>(seq - 1, 0), bucket, false, {})) co_return error;
    }
    co_return std::nullopt;
  }

  // The pages of the book or of one bucket in order. The next page is fetched
  // while this one is opened, applied and stored; it is only taken in after this
  // one is stored, and dropped when this one ends elsewhere than it was fetched from.
  // A page's records are written while the next page is opened and applied.
  QCoro::Task<std::optional<std::string>> pullPages(std::int64_t after, std::string bucket, bool bumpApplied,
                                                    SyncProgress progress) {
    std::optional<PageAhead> ahead;
    std::optional<PageWrite> writing;
    std::exception_ptr failure;
    std::optional<std::string> error;
    try {
      error = co_await pullPagesAhead(after, bucket, bumpApplied, std::move(progress), ahead, writing);
    } catch (...) {
      failure = std::current_exception();
    }
    // A page still on its way is waited for: the request uses the round's client.
    if (ahead) co_await settle(std::move(ahead->page));
    // So is a write: it changes what the round's caller holds. Its position is not taken.
    if (writing) co_await settleWrite(std::move(writing->done));
    if (failure) std::rethrow_exception(failure);
    co_return error;
  }

  struct PageAhead {
    std::int64_t after = 0;
    QCoro::Task<FetchedSyncPage> page;
  };

  // A page whose records the caller is making durable; the read position may pass
  // it only once `done` has ended.
  struct PageWrite {
    std::int64_t maxSeq = 0;
    bool bumpApplied = false;
    QCoro::Task<void> done;
  };

  QCoro::Task<std::optional<std::string>> pullPagesAhead(std::int64_t after, std::string bucket, bool bumpApplied,
                                                         SyncProgress progress, std::optional<PageAhead>& ahead,
                                                         std::optional<PageWrite>& writing) {
    for (bool more = true, first = true; more; first = false) {
      if (!first) co_await nextTurn();
      FetchedSyncPage fetched = co_await fetchFrom(after, bucket, ahead);
      if (const std::optional<std::int64_t> next = fetchedPageNext(fetched, after)) {
        ahead.emplace(PageAhead{*next, fetchSyncPage(work_.client, work_.place, work_.device, *next, bucket)});
      }
      const SyncPageResult page = co_await absorbFetchedPage(work_, after, std::move(fetched));
      co_await nextTurn();
      co_await pageWritten(writing);
      if (page.error) co_return page.error;
      tally_.got += page.got;
      if (!progress && !bumpApplied && page.remain > kQuietBucketPull) progress = args_.onPullProgress;
      if (progress) {
        const std::int64_t total = tally_.got + page.remain;
        progress(tally_.got, total < 1 ? tally_.got : total);
      }
      noteFace(page);
      after = page.maxSeq;
      more = page.hasMore && page.after < page.maxSeq;
      const bool held = !bucket.empty() && work_.heldBuckets.count(bucket);
      writing.emplace(PageWrite{page.maxSeq, bumpApplied, writePage()});
      // The state saved names the pages read: saved only when every page read is written.
      const bool save = !more || roundProgressGrown(work_);
      if (save || held) co_await pageWritten(writing);
      if (save) co_await saveProgress(bumpApplied, !more);
      if (held) break;
    }
    co_return std::nullopt;
  }

  // A page's last records, its write and the next page's request each outlast
  // a good part of a frame: they go in turns of the event loop of their own.
  QCoro::Task<void> nextTurn() {
    co_await yieldToEventLoop();
    work_.stopwatch.restart();
  }

  // The page after `after`: the one fetched ahead when it starts there, else fetched now.
  QCoro::Task<FetchedSyncPage> fetchFrom(std::int64_t after, const std::string& bucket,
                                         std::optional<PageAhead>& ahead) {
    if (ahead) {
      PageAhead taken = std::move(*ahead);
      ahead.reset();
      if (taken.after == after) co_return co_await std::move(taken.page);
      co_await settle(std::move(taken.page));
    }
    co_return co_await fetchSyncPage(work_.client, work_.place, work_.device, after, bucket);
  }

  // A page fetched ahead and not wanted: its end is waited for, its failure ignored.
  static QCoro::Task<void> settle(QCoro::Task<FetchedSyncPage> page) {
    try {
      co_await std::move(page);
    } catch (...) {
    }
  }

  void noteFace(const SyncPageResult& page) {
    if (page.name) tally_.name = page.name;
    if (page.sawCover) {
      tally_.sawCover = true;
      tally_.coverFileId = page.coverFileId;
    }
    if (page.sawCatalog) tally_.sawCatalog = true;
    tally_.failed = page.failed;
  }

  QCoro::Task<void> writePage() {
    if (args_.onPageStored) co_await args_.onPageStored();
  }

  // The read position moves only once the caller has made the page's records durable.
  QCoro::Task<void> pageWritten(std::optional<PageWrite>& writing) {
    if (!writing) co_return;
    PageWrite page = std::move(*writing);
    writing.reset();
    co_await std::move(page.done);
    if (!page.bumpApplied) co_return;
    state_["applied"] = page.maxSeq;
    if (args_.onPageStored) state_["durablePages"] = 2;
  }

  static QCoro::Task<void> settleWrite(QCoro::Task<void> done) {
    try {
      co_await std::move(done);
    } catch (...) {
    }
  }

  QCoro::Task<void> saveProgress(bool bumpApplied, bool last) {
    state_["pullGaps"] = work_.heldBuckets;
    state_["readBack"] = 3;
    state_["catchUp"] = 2;
    state_["decryptFail"] = tally_.failed;
    if (tally_.sawCatalog) state_["catalogSeen"] = true;
    if (last && bumpApplied && tally_.grantedWithKey) state_["readGrants"] = *tally_.grantedWithKey;
    // The book's last page was read: a joined book that now holds what it needs
    // is joined by this save, not by another save of the whole state after it.
    if (last && bumpApplied && stateTrue(state_, "awaitPull") && joinComplete()) {
      state_.erase("awaitPull");
      joinFinished_ = true;
    }
    // The digests, keys and wraps grow with the book: put in and written out on a worker.
    co_await saveRoundProgress(work_, true);
  }

  // A book joined by invitation is usable only once its first pull brought the
  // header, this device's access list, the catalog it reads and every granted key.
  bool joinComplete() const {
    if (!stateTrue(state_, "awaitPull")) return true;
    if (!work_.synced.count("header") || !work_.synced.count("acl")) return false;
    if (!stateTrue(state_, "catalogSeen") && (args_.pushesCatalog || work_.caps.count("catalog"))) return false;
    return std::all_of(work_.caps.begin(), work_.caps.end(),
                       [&](const auto& cap) { return hasKey(work_.keys, cap.first); });
  }

  // Once the first pull of a joined book brought everything, the book is joined
  // for good; the mark is saved at once so that no later failure of this round
  // makes the next one wait for it again.
  QCoro::Task<void> finishJoinPull() {
    if (!stateTrue(state_, "awaitPull")) co_return;
    state_.erase("awaitPull");
    co_await saveRoundState(work_);
    joinFinished_ = true;
  }

  SyncReport report() const {
    qDebug().noquote() << QString::fromStdString("voma sync " + work_.place.bookId + " pull got=" +
                                                 std::to_string(tally_.got) + " after=" +
                                                 std::to_string(stateInt(state_, "applied")) +
                                                 " fail=" + std::to_string(work_.heldBuckets.size()));
    SyncReport report;
    if (!work_.heldBuckets.empty()) report.status = "partial";
    for (const auto& held : work_.heldBuckets) report.heldBuckets.push_back(held.first);
    report.pulledName = tally_.name;
    report.pulledCover = tally_.sawCover;
    report.pulledCoverFileId = tally_.coverFileId;
    report.joinPullFinished = joinFinished_;
    return report;
  }

  SyncRoundWork& work_;
  const SyncBookArgs& args_;
  Json& state_;
  PullTally tally_;
  bool joinFinished_ = false;
};

}  // namespace

QCoro::Task<SyncReport> runPullPhase(SyncRoundWork& work) {
  PullDriver driver(work);
  co_return co_await driver.run();
}

}  // namespace voma
