#include "domain/sync/sync_push_plan.h"

#include <QDebug>
#include <algorithm>
#include <deque>
#include <unordered_set>

#include "domain/common/json.h"
#include "domain/sync/catalog_sync.h"
#include "domain/sync/on_worker.h"
#include "domain/sync/owner_roster.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_plain_records.h"
#include "domain/sync/sync_plain_rules.h"
#include "domain/sync/sync_round_work_io.h"
#include "domain/sync/sync_transport.h"
#include "domain/sync/tx_record_texts.h"

namespace voma {

PushGroup& PushPlan::group(const std::string& queueKey) {
  const auto [found, added] = groupIndex.try_emplace(queueKey, groups.size());
  if (added) groups.push_back(PushGroup{queueKey, {}});
  return groups[found->second];
}

std::string pushReportDigest(const SyncRoundWork& work, const std::string& queueKey, const std::string& itemDigest) {
  if (queueKey == "catalog" && work.args.catalogPlain) return syncPlainDigest(syncPlainJson(*work.args.catalogPlain));
  return itemDigest;
}

bool pushItemStale(const SyncRoundWork& work, const PushItem& item) {
  if (const auto known = work.synced.find(item.plainKey); known != work.synced.end()) {
    return known->second == item.digest;
  }
  return !item.plainKey.starts_with("catalog/") && work.pushed.contains(item.plainKey);
}

namespace {

class Preparer {
 public:
  explicit Preparer(SyncRoundWork& work) : work_(work), args_(work.args) {}
  // A whole book's queue keys: let go on a worker.
  ~Preparer() {
    if (queue_.size() < kLargeQueue) return;
    releaseOnWorker(std::make_shared<std::unordered_set<std::string>>(std::move(queue_)));
  }
  Preparer(const Preparer&) = delete;
  Preparer& operator=(const Preparer&) = delete;

  QCoro::Task<PushPlan> run() {
    co_await readQueue();
    const bool writesHeader = args_.isOwner || (args_.pushesCatalog && capOf("header") == "write");
    if (writesHeader && queued("header")) {
      addOp("header", "header",
            headerSyncPlain(args_.book, args_.categories, syncHeaderRecords(args_.changeRecords, args_.accounts)));
    }
    addOwnerRoster();
    if (writesHeader && queued("cover") && (!args_.book.coverPath || args_.coverFileId)) {
      addOp("cover", "header", coverSyncPlain(args_.coverFileId, args_.book.coverAt));
    }
    for (const Account& account : args_.accounts) {
      if (!queued("account:" + account.id)) continue;
      co_await yieldSyncFrame(work_.stopwatch);
      addOp("account:" + account.id, account.id,
            accountSyncPlain(account, syncAccountRecords(args_.changeRecords, account.id)));
    }
    const std::string aclBucket = "acl-" + work_.device.id;
    if (args_.isOwner && !roundJoined(work_) && args_.aclPlain && validSyncId(aclBucket) && queued("acl")) {
      addOp("acl", aclBucket, *args_.aclPlain);
    }
    addCatalog();
    co_await addDocuments();
    co_await addVoids();
    co_await addTransactions();
    co_return std::move(plan_);
  }

 private:
  bool queued(const std::string& key) const { return queue_.contains(key); }

  // A whole book's queue is fifty thousand keys: taken in a frame's slice at a time.
  QCoro::Task<void> readQueue() {
    queue_.reserve(args_.queueKeys.size());
    // A group per queued key at most: growing fifty thousand of them, or their
    // index, would move or rehash them all at once.
    plan_.groups.reserve(args_.queueKeys.size() + 1);
    plan_.groupIndex.reserve(args_.queueKeys.size() + 1);
    for (const std::string& key : args_.queueKeys) {
      if (work_.stopwatch.elapsed() > 7) co_await yieldSyncFrame(work_.stopwatch);
      queue_.insert(key);
    }
  }

  std::string capOf(const std::string& bucket) const {
    const auto found = work_.caps.find(bucket);
    return found == work_.caps.end() ? std::string() : found->second;
  }

  // Why an operation was not added: some skips end an item for good, others only
  // put it off to a later round.
  enum class Added { yes, bucketHeld, notQueued, noKey, notAllowed };

  // Adds one operation, or skips it quietly when it may not or need not go now.
  void addOp(const std::string& plainKey, const std::string& bucket, const Json& record) {
    const std::string text = syncPlainJson(record);
    addText(plainKey, bucket, text, syncPlainDigest(text), std::nullopt);
  }

  Added addText(const std::string& plainKey, const std::string& bucket, std::string text, std::string digest,
                const std::optional<std::string>& txDoc) {
    if (work_.heldBuckets.contains(bucket)) return Added::bucketHeld;
    if (txDoc && work_.heldBuckets.contains(*txDoc)) return Added::bucketHeld;
    const std::optional<std::string> queueKey = syncQueueKeyOf(plainKey);
    if (!queueKey || !queued(*queueKey)) return Added::notQueued;
    if (!holdsBucketKey(work_, bucket)) return Added::noKey;
    if (!work_.caps.empty() && capOf(bucket) != "write" && !ownersOwnDocument(plainKey, bucket)) {
      qDebug().noquote() << QString::fromStdString("voma sync skip " + bucket + " cap=" + capOf(bucket) +
                                                   " key=" + plainKey);
      return Added::notAllowed;
    }
    plan_.group(*queueKey).items.push_back(PushItem{bucket, plainKey, std::move(text), std::move(digest)});
    return Added::yes;
  }

  bool ownersOwnDocument(const std::string& plainKey, const std::string& bucket) const {
    return args_.isOwner && work_.state.value("owner", Json()) == Json(work_.device.id) && plainKey == "doc:" + bucket;
  }

  void addOwnerRoster() {
    if (!args_.isOwner || args_.ownerRoster.empty() || !holdsBucketKey(work_, "header")) return;
    const std::string bucket = postsToCatalog(work_) ? "catalog" : "header";
    for (const Json& entry : args_.ownerRoster) {
      const Json id = entry.is_object() ? entry.value("id", Json()) : Json();
      const std::string text = id.is_string() ? id.get<std::string>() : (id.is_null() ? "" : id.dump());
      if (text.empty()) continue;
      const std::string record = ownersSyncPlain(entry).dump();
      plan_.group(kOwnersGroup).items.push_back(PushItem{bucket, "owner:" + text, record, syncPlainDigest(record)});
    }
  }

  void addCatalog() {
    if (!args_.catalogPlain || !queued("catalog")) return;
    if (!holdsBucketKey(work_, "catalog")) {
      plan_.catalogWord = "need_sync";
      return;
    }
    std::size_t offered = 0;
    for (const CatalogEntry& entry : catalogSyncEntries(*args_.catalogPlain, args_.catalogEdits)) {
      addOp(entry.key, "catalog", entry.plain);
      ++offered;
    }
    if (plan_.hasGroup("catalog")) return;
    if (offered == 0) {
      plan_.extraDone.push_back("catalog");
      work_.reportDigests["catalog"] = pushReportDigest(work_, "catalog", "");
      return;
    }
    qDebug().noquote() << QString::fromStdString("voma sync " + work_.place.bookId +
                                                 " catalog held cap=" + capOf("catalog"));
    plan_.catalogWord = "forbidden";
  }

  QCoro::Task<void> addDocuments() {
    for (const BookDoc& doc : args_.docs) {
      if (!validSyncId(doc.id) || !queued("doc:" + doc.id)) continue;
      co_await yieldSyncFrame(work_.stopwatch);
      addOp("doc:" + doc.id, doc.id, docSyncPlain(doc));
    }
  }

  QCoro::Task<void> addVoids() {
    for (const SyncVoid& item : args_.voids) {
      const std::string key = "void:" + item.id;
      if (item.id.empty() || !queued(key)) continue;
      co_await yieldSyncFrame(work_.stopwatch);
      const std::string text = syncPlainJson(txVoidSyncPlain(item.id, item.records));
      const std::string digest = syncPlainDigest(text);
      bool putOff = false;
      for (const std::string& account : syncTouchedAccounts(item.accountId, item.toAccountId)) {
        putOff |= addText(key + ":" + account, account, text, digest, std::nullopt) != Added::noKey;
      }
      // Only an account this device holds no key for (or one that is gone) ends
      // the deletion unsent; a bucket held back by a pull gap, or one it may not
      // write yet, keeps it queued, or other devices would keep the entry.
      if (!plan_.hasGroup(key) && !putOff) plan_.extraDone.push_back(key);
    }
  }

  // The places of a window's queued entries, and their texts being made on a worker.
  struct TxWindow {
    std::int64_t end = 0;  // entries examined once this window is added
    std::vector<std::size_t> queued;
    QCoro::Task<std::vector<TxRecordText>> texts;
  };

  // The entries' texts are made on workers, a few windows ahead of the one added
  // here, so that the UI thread only files the results in order. The workers
  // read the round's own copies of the entries, which nothing changes.
  QCoro::Task<void> addTransactions() {
    const std::vector<Tx>& txs = *args_.txs;
    const auto total = static_cast<std::int64_t>(txs.size());
    if (args_.onPrepareProgress) args_.onPrepareProgress(0, total);
    std::deque<TxWindow> inFlight;
    for (std::size_t at = 0; at < txs.size() || !inFlight.empty();) {
      if (at < txs.size() && inFlight.size() < kTextWindowsAhead) {
        if (work_.stopwatch.elapsed() > 7) co_await yieldSyncFrame(work_.stopwatch);
        inFlight.push_back(startWindow(at));
        at = static_cast<std::size_t>(inFlight.back().end);
        continue;
      }
      TxWindow window = std::move(inFlight.front());
      inFlight.pop_front();
      auto texts = std::make_shared<std::vector<TxRecordText>>(co_await std::move(window.texts));
      for (std::size_t i = 0; i < window.queued.size(); ++i) {
        // Checked inline: a task per entry would cost more than the entry.
        if (work_.stopwatch.elapsed() > 7) co_await yieldSyncFrame(work_.stopwatch);
        const Tx& tx = txs[window.queued[i]];
        TxRecordText& made = (*texts)[i];
        const std::vector<std::string> accounts = syncTouchedAccounts(tx.accountId, tx.toAccountId);
        for (std::size_t a = 0; a < accounts.size(); ++a) {
          // The last account's item takes the worker's text rather than a copy of it.
          const bool last = a + 1 == accounts.size();
          std::string text = last ? std::move(made.text) : made.text;
          std::string digest = last ? std::move(made.digest) : made.digest;
          addText("tx:" + tx.id + ":" + accounts[a], accounts[a], std::move(text), std::move(digest), tx.docId);
        }
      }
      // Made on a worker, and let go there: freeing them here would sort out that
      // worker's memory on the UI thread.
      releaseOnWorker(std::move(texts));
      if (args_.onPrepareProgress) args_.onPrepareProgress(window.end, total);
      co_await yieldSyncFrame(work_.stopwatch);
    }
  }

  TxWindow startWindow(std::size_t from) {
    const std::size_t end = std::min(args_.txs->size(), from + kTextWindow);
    TxWindow window;
    window.end = static_cast<std::int64_t>(end);
    for (std::size_t i = from; i < end; ++i) {
      if (queued("tx:" + (*args_.txs)[i].id)) window.queued.push_back(i);
    }
    window.texts = txRecordTexts(args_.txs, window.queued);
    return window;
  }

  static constexpr std::size_t kLargeQueue = 1024;
  static constexpr std::size_t kTextWindow = 512;
  static constexpr std::size_t kTextWindowsAhead = 4;

  SyncRoundWork& work_;
  const SyncBookArgs& args_;
  std::unordered_set<std::string> queue_;
  PushPlan plan_;
};

}  // namespace

QCoro::Task<PushPlan> preparePush(SyncRoundWork& work) {
  Preparer preparer(work);
  co_return co_await preparer.run();
}

}  // namespace voma
