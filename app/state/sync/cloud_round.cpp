// One sync round of a book as the coordination runs it: it reads the book's sync
// state, seeds the queue once, pulls (when asked, and always for a joined book's
// first pull), pushes what is queued, takes the accepted keys off, hands the
// files to their steps, seals settled documents and wakes the devices that must
// act on pushed documents. The sync client does the transport and the records.
#include <QDebug>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <algorithm>
#include <unordered_set>

#include "domain/common/json.h"
#include "domain/sync/doc_wakeups.h"
#include "domain/sync/on_worker.h"
#include "domain/sync/release_in_turns.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_locked.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_plain_records.h"
#include "state/cloud_sync.h"
#include "state/owned_task.h"
#include "state/sync/accepted_tx_digests.h"
#include "state/sync/cloud_coordination.h"
#include "state/sync/round_membership.h"

namespace voma {
namespace {

bool has(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

SyncReport withError(std::string word, std::vector<std::string> failedKeys = {}) {
  SyncReport report;
  report.status = std::move(word);
  report.failedKeys = std::move(failedKeys);
  return report;
}

bool touchesAccess(const std::vector<std::string>& keys) {
  return std::any_of(keys.begin(), keys.end(), [](const std::string& key) {
    return key == "acl" || key == "catalog" || key.starts_with("account:") || key.starts_with("doc:");
  });
}

// The first keys of a seeding, for the log line.
std::string firstKeys(const std::vector<std::string>& keys) {
  std::string text;
  for (std::size_t i = 0; i < keys.size() && i < 12; ++i) text += (i ? "," : "") + keys[i];
  return text;
}

}  // namespace

QCoro::Task<SyncReport> CloudCoordination::runRound(std::string bookId, bool maintain, bool pullFirst) {
  const LifeWatch alive = lifetime_.watch();
  SyncReport report = co_await roundBody(bookId, maintain, pullFirst);
  alive.check();
  // The inbox badge waits for a round's end to count the book's documents again.
  if (host_) host_->roundEnded(bookId, !report.status && !report.removed);
  co_return report;
}

QCoro::Task<SyncReport> CloudCoordination::roundBody(std::string bookId, bool maintain, bool pullFirst) {
  const LifeWatch alive = lifetime_.watch();
  if (!host_ || host_->isLocked() || !host_->isLoaded(bookId)) co_return withError("locked");
  const std::shared_ptr<CloudSync> cloud = host_->cloud();
  std::optional<SyncBookFacts> facts = co_await cloud->bookFacts(bookId);
  alive.check();
  if (facts) {
    host_->noteSyncFacts(bookId, *facts);
    keepBaseline(bookId, std::move(facts->baseline));
    if (facts->joined) joined_.insert(bookId);
    if (facts->joined && !facts->keeper) dropJoinedFace(bookId);
  }
  const bool joinPull = facts && facts->awaitingJoin;
  if (facts && facts->keeperNew && !joinPull && host_->ownsBook(bookId)) {
    // The owner's device that just became the book's keeper grants every member device anew.
    const bool keeperNew = co_await cloud->takeKeeperNew(bookId);
    alive.check();
    if (keeperNew) enqueueKeys(bookId, {"acl"});
  }
  RoundMembership* membership = host_->membership();
  // Every round, not only those that pull: a revoked device must not wait for one.
  const bool followsRoot = facts && facts->joined && !facts->keeper;
  if (membership && !joinPull && !followsRoot) {
    co_await membership->beforeRound(bookId);
    alive.check();
  }
  // Nothing local goes out before a joined book's first pull has brought it in.
  if (joinPull) dequeue(bookId, outbox_.queueOf(bookId));
  dropUnsendable(bookId);
  if (!joinPull) {
    co_await seedQueue(bookId, facts && facts->joined);
    alive.check();
  }

  SyncReport pulled;
  if (pullFirst || joinPull) {
    bool tolerated = false;
    pulled = co_await pullPhase(bookId, joinPull, tolerated);
    alive.check();
    if (pulled.removed && membership) membership->bookGone(bookId);
    if ((pulled.status || pulled.removed) && !tolerated) co_return pulled;
    if (joinPull) {
      // The pull saved the mark off with its state already; reading the whole
      // state again to find that out would take as long as a page or two.
      if (!pulled.joinPullFinished) {
        co_await cloud->finishJoinPull(bookId);
        alive.check();
      }
      if (membership && host_->pushesCatalog(bookId)) co_await membership->afterPull(bookId);
      alive.check();
      host_->clearOpening(bookId);
      // A join pull never pushes: what came in is the book as it is.
      co_return pulled;
    }
    host_->clearOpening(bookId);
  }
  co_await adjustBeforePush(bookId, pullFirst && !pulled.status);
  alive.check();
  const bool pushing = maintain || outbox_.hasOutbound(bookId);
  SyncReport report = co_await pushSide(bookId, maintain, pullFirst);
  alive.check();
  if (membership && pushing && !report.status && !report.removed) {
    co_await membershipAfterPush(*membership, bookId, report);
    alive.check();
  }
  report.heldBuckets.insert(report.heldBuckets.end(), pulled.heldBuckets.begin(), pulled.heldBuckets.end());
  co_return report;
}

// ---- seeding -----------------------------------------------------------------

namespace {

constexpr std::size_t kSeedSlice = 2048;

}  // namespace

// Once per book: the records the server is not known to hold are queued, unless
// this device joined the book or already pushed to it. The keys go in slices, so
// that a large book's seeding never holds the UI thread.
QCoro::Task<> CloudCoordination::seedQueue(std::string bookId, bool joined) {
  if (outbox_.isSeeded(bookId)) co_return;
  const LifeWatch alive = lifetime_.watch();
  std::vector<std::string> keys;
  if (auto fromLocal = seedFromLocal_.extract(bookId)) {
    // A book just put on a server: what its switch left, or every record of it.
    keys = fromLocal.mapped() ? std::move(*fromLocal.mapped()) : host_->seedKeys(bookId, SyncBaseline{}, voidsOf(bookId));
  } else if (joined) {
    qDebug().noquote() << "voma seed" << QString::fromStdString(bookId) << "skip joined";
  } else if (host_->isCloudBook(bookId)) {
    const SyncBaseline& baseline = baselines_[bookId];
    if (baseline.synced.empty() && baseline.pushed.empty()) keys = host_->seedKeys(bookId, baseline, voidsOf(bookId));
  }
  if (!keys.empty()) {
    qDebug().noquote() << "voma seed" << QString::fromStdString(bookId) << "keys=" << keys.size()
                       << QString::fromStdString(firstKeys(keys));
  }
  for (std::size_t at = 0; at < keys.size(); at += kSeedSlice) {
    const auto from = keys.begin() + static_cast<std::ptrdiff_t>(at);
    const auto to = keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), at + kSeedSlice));
    enqueueKeys(bookId, std::vector<std::string>(from, to), false, true);
    if (to == keys.end()) break;
    co_await yieldToEventLoop();
    alive.check();
  }
  // A switch from local made meanwhile leaves its keys to the next round.
  if (!seedFromLocal_.contains(bookId)) outbox_.markSeeded(bookId);
  co_await host_->persistOutbox();
  alive.check();
}

// A local book just put on a server: every record of it is queued, whatever the
// server was known to hold. A large book's first slice of keys goes at once and
// the rest with the round the switch starts; a book not open yet is seeded whole
// by its next round. Until then the book is not marked seeded, so that a restart
// in between seeds it again.
void CloudCoordination::replaceFromLocal(const std::string& bookId) {
  if (!host_ || !host_->isCloudBook(bookId)) return;
  outbox_.forgetSeeded(bookId);
  seedFromLocal_[bookId] = std::nullopt;
  if (host_->isLoaded(bookId)) {
    std::vector<std::string> keys = host_->seedKeys(bookId, SyncBaseline{}, voidsOf(bookId));
    qDebug().noquote() << "voma seed" << QString::fromStdString(bookId) << "replace keys=" << keys.size();
    const auto firstSlice = keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), kSeedSlice));
    enqueueKeys(bookId, std::vector<std::string>(keys.begin(), firstSlice), false, true);
    keys.erase(keys.begin(), firstSlice);
    if (keys.empty()) {
      seedFromLocal_.erase(bookId);
      outbox_.markSeeded(bookId);
    } else {
      seedFromLocal_[bookId] = std::move(keys);
    }
  }
  host_->persistOutbox();
}

// ---- pull --------------------------------------------------------------------

QCoro::Task<SyncReport> CloudCoordination::pullPhase(std::string bookId, bool joinPull, bool& tolerated) {
  const LifeWatch alive = lifetime_.watch();
  // The queue of a large book is read once, and its keys protected from the pull.
  // A whole book's keys take longer than a frame to file: a worker files them,
  // and a copy for the pull, while the keys queued meanwhile are protected as
  // they come; those join the worker's when it is done.
  auto queue = std::make_shared<std::vector<std::string>>(outbox_.queueOf(bookId));
  pullBatch_->protect(bookId, {});
  std::set<std::string> protectedAtStart;
  if (!joinPull) {
    struct Filed {
      std::set<std::string> keys;
      std::set<std::string> copy;
    };
    QCoro::Task<Filed> filing = onWorker<Filed>(
        [queue, repairs = outbox_.repairsOf(bookId), edits = outbox_.catalogEditsOf(bookId)] {
          Filed filed{PullBatchWriter::protectFor(*queue, repairs, edits), {}};
          filed.copy = filed.keys;
          return filed;
        });
    Filed filed = co_await std::move(filing);
    alive.check();
    if (std::set<std::string>* live = pullBatch_->protectedKeys(bookId)) {
      filed.keys.insert(live->begin(), live->end());
      filed.copy.insert(live->begin(), live->end());
      *live = std::move(filed.keys);
    }
    protectedAtStart = std::move(filed.copy);
  }
  pullBatch_->begin();
  if (joinPull) host_->armJoinPull(bookId);
  SyncBookArgs args = host_->roundArgs(bookId, CloudSyncPhase::pull);
  args.onPullProgress = [this, alive, bookId, joinPull](std::int64_t done, std::int64_t total) {
    if (!alive.alive()) return;
    // Room for what is still to come, made while the list is small.
    if (total > done) pullBatch_->expect(static_cast<std::size_t>(total - done));
    if (joinPull) return host_->noteJoinPull(bookId, done, total);
    if (TransferProgress* upload = host_->uploadProgress(bookId)) upload->setUploadPull(ProgressPair{done, total});
  };
  args.queueKeys = std::move(*queue);
  args.protectedKeys = std::move(protectedAtStart);
  // Made once for the pull: each record's applier borrows it.
  auto queueRemote = std::make_shared<const std::function<void(const std::vector<std::string>&)>>(
      [this, bookId](const std::vector<std::string>& keys) { enqueueKeys(bookId, keys, true); });
  args.onPulled = [this, alive, bookId, queueRemote](const Json& record) -> QCoro::Task<void> {
    alive.check();
    if (pullBatch_->wantsIndex()) {
      co_await pullBatch_->indexInTurns();
      alive.check();
    }
    co_await host_->applyPulled(bookId, record, *pullBatch_, *queueRemote);
    alive.check();
    if (scheduler_) scheduler_->noteApplied(1);
  };
  args.onPageStored = [this, alive, bookId]() -> QCoro::Task<void> {
    alive.check();
    if (!host_ || !host_->isLoaded(bookId) || host_->isLocked()) throw SyncLocked();
    co_await pullBatch_->flush(true);
  };
  SyncReport report;
  try {
    report = co_await host_->cloud()->syncBook(std::move(args));
    alive.check();
    clearUploadPull(bookId);
    // Gaps alone (records that cannot be opened yet) leave the rest of the round to run.
    tolerated = !joinPull && report.status == "partial" && !report.heldBuckets.empty() && !report.removed;
    if (!report.status && !report.removed) host_->forgetUnseenTxs(bookId, *pullBatch_);
    co_await pullBatch_->flush();
    alive.check();
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    alive.check();
    clearUploadPull(bookId);
    host_->clearOpening(bookId);
    pullBatch_->unprotect(bookId);
    host_->notify();
    // A pull that throws is a failure with the book's pending keys, as a push is.
    scheduler_->noteFail(bookId, outbox_.pendingSyncKeys(bookId));
    throw;
  }
  pullBatch_->unprotect(bookId);
  host_->notify();
  if ((report.status || report.removed) && !tolerated) {
    host_->clearOpening(bookId);
    // A failed pull is a failure: it keeps the notice while keys still wait.
    if (report.status && report.status != "exists" && !report.removed) {
      // Nothing waiting and nothing refused settles the failure state.
      std::vector<std::string> failing = report.failedKeys;
      if (failing.empty()) failing = outbox_.pendingSyncKeys(bookId);
      scheduler_->noteFail(bookId, failing);
    }
    co_return report;
  }
  co_await refreshFacts(bookId);
  alive.check();
  // The cover another device announced is fetched without holding the round.
  startOwned(alive, [this, alive, bookId]() -> QCoro::Task<> {
    co_await host_->fileSteps().fetchWantedCover(bookId);
  });
  co_return report;
}

void CloudCoordination::clearUploadPull(const std::string& bookId) {
  if (TransferProgress* upload = host_->uploadProgress(bookId)) upload->setUploadPull(std::nullopt);
}

// Re-reads what the pull changed in the book's sync state: held keys and baseline.
QCoro::Task<> CloudCoordination::refreshFacts(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  const std::shared_ptr<CloudSync> cloud = host_->cloud();
  std::optional<SyncBookFacts> facts = co_await cloud->bookFacts(bookId);
  alive.check();
  if (!facts) co_return;
  host_->noteSyncFacts(bookId, *facts);
  keepBaseline(bookId, std::move(facts->baseline));
}

// ---- push --------------------------------------------------------------------

QCoro::Task<SyncReport> CloudCoordination::pushSide(std::string bookId, bool maintain, bool pullFirst) {
  const LifeWatch alive = lifetime_.watch();
  RoundFileSteps& files = host_->fileSteps();
  if (!maintain && !outbox_.hasOutbound(bookId)) {
    // A round with nothing to send only looks after the cover another device set.
    const bool coverOk = co_await files.fetchWantedCover(bookId);
    alive.check();
    if (!coverOk) {
      scheduler_->noteFail(bookId, {"cover"});
      co_return withError("cover_read", {"cover"});
    }
    scheduler_->settleFail(bookId);
    if (!baselines_[bookId].gapBuckets.empty()) co_return withError("partial");
    co_return SyncReport{};
  }
  if (maintain) {
    const bool published = co_await files.publishCover(bookId);
    alive.check();
    if (published) enqueueKeys(bookId, {"cover"});
  }

  const bool aclQueued = outbox_.isQueued(bookId, "acl");
  // A whole book's copies, kept for the check of the accepted keys.
  std::shared_ptr<const std::vector<Tx>> pushedEntries;
  SyncReport pushed = co_await pushPhase(bookId, !pullFirst, pushedEntries);
  alive.check();
  if (pushed.status == "exists") co_return pushed;
  if (pushed.removed) {
    noteRemoved(bookId);
    co_return pushed;
  }
  host_->noteUploadStage(bookId, BookUploadStage::confirming);
  co_await refreshFacts(bookId);
  alive.check();
  if (pushed.pushedFace) outbox_.setFacePushed(bookId, *pushed.pushedFace);

  // The digests are read by the check alone, and the accepted keys shared with
  // it and the uploads: a large push's are not copied on the UI thread.
  const auto done = std::make_shared<std::vector<std::string>>(std::move(pushed.done));
  const std::optional<std::string> acceptError =
      co_await takeAccepted(bookId, done, std::move(pushed.digests), pushedEntries);
  alive.check();
  const std::optional<std::string> uploadError =
      co_await files.uploadPending(bookId, done, baselines_[bookId].gapBuckets);
  alive.check();
  pushed.done = std::move(*done);
  if (!uploadError) {
    const bool acknowledged = co_await files.acknowledgeDocFiles(bookId);
    alive.check();
    if (acknowledged) pushCloud(bookId);
  }
  const bool pushedDocs = std::any_of(pushed.done.begin(), pushed.done.end(),
                                      [](const std::string& key) { return key.starts_with("doc:"); });
  const std::optional<std::string> keysError = co_await refreshAccessAfterDocs(bookId, pushedDocs, !uploadError);
  alive.check();
  host_->noteUploadStage(bookId, BookUploadStage::finalizing);
  const DocSealResult sealed = co_await sealSettledDocs(bookId);
  alive.check();
  if (replyRemovesBook(bookId, uploadError) || replyRemovesBook(bookId, acceptError)) {
    noteRemoved(bookId);
    SyncReport gone;
    gone.pushedCount = pushed.pushedCount;
    gone.done = pushed.done;
    gone.status = uploadError ? uploadError : acceptError;
    gone.removed = true;
    co_return gone;
  }
  if (maintain) {
    const bool published = co_await files.publishCover(bookId);
    alive.check();
    if (published) {
      enqueueKeys(bookId, {"cover"});
      pushCloud(bookId);
    }
  }
  const bool coverOk = co_await files.fetchWantedCover(bookId);
  alive.check();

  std::optional<std::string> followError = uploadError;
  if (!followError) followError = sealed.error;
  if (!followError) followError = acceptError;
  if (!followError) followError = keysError;
  if (!followError && !coverOk) followError = std::string("cover_read");
  // Held-back buckets alone are no failure of this device: everything it could
  // send went, and the round still answers "partial".
  const bool pushFailed = pushed.status && !(pushed.status == "partial" && pushed.failedKeys.empty());
  if (!pushFailed && !followError) {
    if (!pushed.status) {
      co_await host_->settleCloudInitializing(bookId);
      alive.check();
    }
    scheduler_->settleFail(bookId);
    noteCleanRound(bookId, aclQueued);
    wakeSyncedDocs(bookId, pushed.done);
    co_return pushed;
  }
  std::vector<std::string> failing = outbox_.pendingSyncKeys(bookId);
  if (!coverOk) failing.push_back("cover");
  if (sealed.docId) failing.push_back("doc:" + *sealed.docId);
  if (failing.empty() && pushed.status) failing = pushed.failedKeys;
  scheduler_->noteFail(bookId, failing);
  if (pushFailed) co_return pushed;
  SyncReport report;
  report.pushedCount = pushed.pushedCount;
  report.done = pushed.done;
  report.status = followError;
  report.failedKeys = outbox_.pendingSyncKeys(bookId);
  co_return report;
}

namespace {

// A batch's thousand keys are marked a slice at a time, the event loop running
// between slices: together with the rest of a batch's bookkeeping they would
// hold the UI thread longer than a frame. True when any mark was new.
QCoro::Task<bool> markSentInSlices(SyncOutbox& outbox, LifeWatch alive, std::string bookId,
                                   std::vector<std::string> keys) {
  constexpr std::size_t kSlice = 256;
  bool added = false;
  std::vector<std::string> slice;
  for (std::size_t at = 0; at < keys.size(); at += kSlice) {
    if (at > 0) {
      co_await yieldToEventLoop();
      alive.check();
    }
    const auto from = keys.begin() + static_cast<std::ptrdiff_t>(at);
    const auto to = keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), at + kSlice));
    slice.assign(std::make_move_iterator(from), std::make_move_iterator(to));
    added = outbox.markSent(bookId, slice) || added;
  }
  co_return added;
}

}  // namespace

QCoro::Task<SyncReport> CloudCoordination::pushPhase(std::string bookId, bool skipSent,
                                                     std::shared_ptr<const std::vector<Tx>>& entries) {
  const LifeWatch alive = lifetime_.watch();
  // Reading a whole book's queue takes a good part of a frame: the entries'
  // copies that follow count it.
  QElapsedTimer stopwatch;
  stopwatch.start();
  SyncBookArgs args = host_->roundArgs(bookId, CloudSyncPhase::push);
  args.queueKeys = outbox_.queueOf(bookId);
  if (skipSent && outbox_.anySent()) {
    std::erase_if(args.queueKeys, [&](const std::string& key) { return outbox_.isSent(bookId, key); });
  }
  outbox_.makeRoomForSent(args.queueKeys.size());
  if (args.txs->empty()) {
    // Copied here and read by the push's workers: let go here in turns, whoever lets go last.
    args.txs = sharedReleasedInTurns(co_await queuedEntries(bookId, args.queueKeys, stopwatch));
    alive.check();
  }
  entries = args.txs;
  if (!has(args.queueKeys, "acl")) args.memberAcls.clear();  // the members' lists go only when access changed
  for (const SyncVoid& item : outbox_.voids()) {
    if (item.bookId == bookId) args.voids.push_back(item);
  }
  if (has(args.queueKeys, "catalog")) {
    args.catalogPlain = host_->catalogPlain(bookId);
    args.catalogEdits = outbox_.catalogEditsOf(bookId);
  }
  if (args.pushesCatalog && touchesAccess(args.queueKeys)) {
    // The catalog, access lists and accounts go into buckets this device must hold first.
    const SyncHost::OwnBuckets own = host_->ownBuckets(bookId);
    const std::shared_ptr<CloudSync> cloud = host_->cloud();
    const CloudWord word = co_await cloud->ensureOwnerBuckets(args.book, own.accountIds, own.bookCap, own.memberId);
    alive.check();
    if (word) co_return withError(*word);
    co_await refreshFacts(bookId);
    alive.check();
  }
  args.onPrepareProgress = [this, alive, bookId](std::int64_t done, std::int64_t total) {
    if (!alive.alive()) return;
    if (TransferProgress* upload = host_->uploadProgress(bookId)) upload->setUploadPrepare(ProgressPair{done, total});
  };
  args.onPushProgress = [this, alive, bookId](std::int64_t sent, std::int64_t total) {
    if (!alive.alive()) return;
    TransferProgress* upload = host_->uploadProgress(bookId);
    if (!upload) return;
    upload->setUploadPull(std::nullopt);
    upload->setUploadPrepare(std::nullopt);
    upload->noteUploadRecords(sent, total);
  };
  args.onSending = [this, alive, bookId](std::vector<std::string> keys) -> QCoro::Task<void> {
    alive.check();
    const bool marked = co_await markSentInSlices(outbox_, alive, bookId, std::move(keys));
    alive.check();
    if (marked) co_await host_->persistOutbox();
  };
  SyncReport report = co_await host_->cloud()->syncBook(std::move(args));
  alive.check();
  host_->notePushed(bookId, report.digests);
  co_return report;
}

// The book's entries whose keys are queued, copied a frame's slice at a time so
// that a large book's list never holds the UI thread; the keys are read the same
// way. An entry the list gains or loses meanwhile is taken as found: one missed
// keeps its key queued for the next round, and none is taken twice.
QCoro::Task<std::vector<Tx>> CloudCoordination::queuedEntries(std::string bookId,
                                                              const std::vector<std::string>& queueKeys,
                                                              QElapsedTimer& stopwatch) {
  const LifeWatch alive = lifetime_.watch();
  std::unordered_set<std::string> wanted;
  wanted.reserve(queueKeys.size());
  for (const std::string& key : queueKeys) {
    if (stopwatch.elapsed() > 7) {
      co_await yieldSyncFrame(stopwatch);
      alive.check();
    }
    if (key.starts_with("tx:")) wanted.insert(key.substr(3));
  }
  std::vector<Tx> txs;
  txs.reserve(wanted.size());  // growing would copy every entry taken so far in one go
  for (std::size_t at = 0; !wanted.empty();) {
    const std::vector<Tx>& all = host_->transactions();
    for (; at < all.size() && !wanted.empty() && stopwatch.elapsed() <= 7; ++at) {
      if (all[at].bookId == bookId && wanted.erase(all[at].id) > 0) txs.push_back(all[at]);
    }
    if (at >= all.size()) break;
    co_await yieldSyncFrame(stopwatch);
    alive.check();
  }
  co_return txs;
}

// ---- accepted keys -------------------------------------------------------------

namespace {

constexpr std::size_t kTakeOffSlice = 256;
constexpr std::size_t kDropSlice = 1024;

}  // namespace

// The keys the server accepted leave the queue, unless their record changed
// during the push (it goes again) or the files it retires could not be erased.
QCoro::Task<std::optional<std::string>> CloudCoordination::takeAccepted(
    std::string bookId, std::shared_ptr<const std::vector<std::string>> doneKeys,
    std::map<std::string, std::string> digests, std::shared_ptr<const std::vector<Tx>> pushedEntries) {
  const std::vector<std::string>& done = *doneKeys;
  if (done.empty()) co_return std::nullopt;
  const LifeWatch alive = lifetime_.watch();
  // Keys queued again from here on were edited after their entries may have been copied.
  std::unordered_set<std::string>& edited = editedDuringCheck_[bookId];
  const auto unwatch = qScopeGuard([this, alive, bookId] {
    if (alive.alive()) editedDuringCheck_.erase(bookId);
  });
  const SyncHost::LiveDigests live = host_->liveDigests(bookId);
  AcceptedTxDigests ahead(host_->liveEntries(bookId), done, digests, std::move(pushedEntries));
  const std::optional<Book> book = host_->bookRecord(bookId);
  std::optional<std::string> error;
  std::vector<std::string> accepted;
  QElapsedTimer stopwatch;
  stopwatch.start();
  const auto total = static_cast<std::int64_t>(done.size());
  std::int64_t handled = 0;
  // The veil of an uploaded book shows the keys checked, every 128th and the last.
  const auto noteVerified = [&] {
    if (TransferProgress* upload = host_->uploadProgress(bookId)) upload->setUploadVerify(ProgressPair{handled, total});
  };
  noteVerified();
  host_->noteUploadStage(bookId, BookUploadStage::verifying);
  // What was checked leaves the queue before the loop lets go of the UI thread:
  // an edit made meanwhile queues its key again instead of being taken off with it,
  // and no one removal is as large as the whole push.
  const auto takeOff = [&] {
    if (accepted.empty()) return;
    dequeue(bookId, accepted);
    accepted.clear();
  };
  const auto dropsFiles = [&](const std::string& txId) {
    return std::any_of(outbox_.drops().begin(), outbox_.drops().end(),
                       [&](const SyncFileDrop& drop) { return drop.bookId == bookId && drop.txId == txId; });
  };
  for (std::size_t at = 0; at < done.size(); ++at) {
    const std::string& key = done[at];
    if (handled > 0 && (handled % 128 == 0)) noteVerified();
    ++handled;
    // Taking a key off costs more than checking it: the frame's time counts both.
    if (accepted.size() >= kTakeOffSlice) takeOff();
    if (stopwatch.elapsed() > 7 || !ahead.ready(at)) {
      takeOff();
      co_await yieldSyncFrame(stopwatch);
      alive.check();
      co_await ahead.reach(at);
      alive.check();
    }
    const auto pushedDigest = digests.find(key);
    if (key == "catalog" && pushedDigest == digests.end()) continue;
    if (pushedDigest != digests.end()) {
      std::optional<std::string> now = edited.contains(key) ? std::nullopt : ahead.digestAt(at);
      if (!now) now = key.starts_with("void:") ? liveVoidDigest(bookId, key) : live(key);
      if (now && *now != pushedDigest->second) continue;
    }
    if (book && key.starts_with("void:")) {
      takeOff();
      const std::string rest = key.substr(5);
      const std::optional<std::string> failed = co_await eraseVoidFiles(*book, rest.substr(0, rest.find(':')));
      alive.check();
      if (failed) {
        if (!error) error = failed;
        continue;
      }
    }
    if (book && key.starts_with("tx:") && dropsFiles(key.substr(3))) {
      takeOff();
      const std::optional<std::string> failed = co_await eraseDroppedFiles(*book, key.substr(3));
      alive.check();
      if (failed) {
        if (!error) error = failed;
        continue;
      }
    }
    accepted.push_back(key);
  }
  noteVerified();
  host_->noteUploadStage(bookId, BookUploadStage::finalizing);
  takeOff();
  // The outbox's next read would drop a whole book's taken-off keys in one go.
  while (!outbox_.dropSomeRemoved(kDropSlice)) {
    if (stopwatch.elapsed() <= 7) continue;
    co_await yieldSyncFrame(stopwatch);
    alive.check();
  }
  // Queued on the state's outbox chain, which keeps the writes in order; the
  // voids the accepted keys settled go with it.
  host_->persistOutbox();
  releaseInTurns(std::make_shared<std::map<std::string, std::string>>(std::move(digests)));
  co_return error;
}

std::optional<std::string> CloudCoordination::liveVoidDigest(const std::string& bookId, const std::string& key) const {
  const std::string rest = key.substr(5);
  const std::optional<SyncVoid> item = outbox_.pendingVoid(bookId, rest.substr(0, rest.find(':')));
  if (!item) return std::nullopt;
  return syncPlainDigest(syncPlainJson(txVoidSyncPlain(item->id, item->records)));
}

// The last queued void of the transaction: its files are erased, then the void goes.
QCoro::Task<std::optional<std::string>> CloudCoordination::eraseVoidFiles(Book book, std::string txId) {
  const LifeWatch alive = lifetime_.watch();
  std::vector<SyncVoid>& voids = outbox_.voids();
  const auto last = std::find_if(voids.rbegin(), voids.rend(),
                                 [&](const SyncVoid& item) { return item.bookId == book.id && item.id == txId; });
  if (last == voids.rend()) co_return std::nullopt;
  const std::vector<std::string> fileIds = last->fileIds;
  const std::shared_ptr<CloudSync> cloud = host_->cloud();
  for (const std::string& fileId : fileIds) {
    const CloudWord word = co_await cloud->deleteObject(book, fileId);
    alive.check();
    if (word) co_return word;
  }
  // Found again: the list may have moved while the files were erased.
  const auto again = std::find_if(voids.rbegin(), voids.rend(),
                                  [&](const SyncVoid& item) { return item.bookId == book.id && item.id == txId; });
  if (again != voids.rend()) voids.erase(std::next(again).base());
  co_return std::nullopt;
}

QCoro::Task<std::optional<std::string>> CloudCoordination::eraseDroppedFiles(Book book, std::string txId) {
  const LifeWatch alive = lifetime_.watch();
  const std::shared_ptr<CloudSync> cloud = host_->cloud();
  std::vector<SyncFileDrop> drops;
  std::copy_if(outbox_.drops().begin(), outbox_.drops().end(), std::back_inserter(drops),
               [&](const SyncFileDrop& drop) { return drop.bookId == book.id && drop.txId == txId; });
  std::optional<std::string> error;
  for (const SyncFileDrop& drop : drops) {
    const CloudWord word = co_await cloud->deleteObject(book, drop.fileId);
    alive.check();
    if (word) {
      if (!error) error = word;
      continue;
    }
    outbox_.forgetFileDrop(drop);
  }
  co_return error;
}

// ---- sealing and wake-ups ----------------------------------------------------

// Closed documents whose files are all up and whose last pushed text is what the
// server holds get their buckets sealed for reading.
QCoro::Task<DocSealResult> CloudCoordination::sealSettledDocs(std::string bookId) {
  const std::optional<Book> book = host_->bookRecord(bookId);
  if (!book) co_return DocSealResult{};
  std::set<std::string> skipped = host_->fileSteps().docFilesPending(bookId);
  for (const SyncFileUp& up : outbox_.ups()) {
    if (up.bookId == bookId) skipped.insert(up.bucketId);
  }
  const SyncBaseline& baseline = baselines_[bookId];
  std::vector<BookDoc> docs;
  for (const BookDoc& doc : host_->docsOf(bookId)) {
    if (!doc.filesReady || baseline.gapBuckets.contains(doc.id) || outbox_.isQueued(bookId, "doc:" + doc.id)) continue;
    const auto synced = baseline.synced.find("doc:" + doc.id);
    if (synced == baseline.synced.end() || synced->second != syncPlainDigest(syncPlainJson(docSyncPlain(doc)))) continue;
    docs.push_back(doc);
  }
  if (docs.empty()) co_return DocSealResult{};
  const std::shared_ptr<CloudSync> cloud = host_->cloud();
  co_return co_await cloud->sealSettledDocs(*book, std::move(docs), std::move(skipped));
}

// A courtesy to the devices that must act on a pushed document: failures are ignored.
void CloudCoordination::wakeSyncedDocs(const std::string& bookId, const std::vector<std::string>& done) {
  if (bookId != host_->currentBookId() || !host_->isCloudBook(bookId)) return;
  const std::optional<Book> book = host_->bookRecord(bookId);
  if (!book) return;
  const std::vector<BookDoc> docs = host_->docsOf(bookId);
  for (const std::string& key : done) {
    if (!key.starts_with("doc:")) continue;
    const std::string docId = key.substr(4);
    const auto doc = std::find_if(docs.rbegin(), docs.rend(), [&](const BookDoc& each) { return each.id == docId; });
    if (doc == docs.rend()) continue;
    std::vector<std::string> devices = host_->wakeDevices(bookId, *doc);
    const std::string kind = docWakeKind(*doc);
    startOwned(lifetime_.watch(), [cloud = host_->cloud(), book = *book, devices, docId, kind]() -> QCoro::Task<> {
      try {
        co_await cloud->wakeup(book, devices, docId, kind);
      } catch (const std::exception& e) {
        qDebug().noquote() << "voma sync wake-up not sent:" << e.what();
      }
    });
  }
}

}  // namespace voma

namespace voma {

// The owner's access for the other administrator devices; a refusal is the
// push's word and the book's access waits in the queue for a later round.
QCoro::Task<void> CloudCoordination::membershipAfterPush(RoundMembership& membership, std::string bookId,
                                                         SyncReport& pushed) {
  const LifeWatch alive = lifetime_.watch();
  const std::optional<std::string> refused = co_await membership.afterPush(bookId);
  alive.check();
  if (!refused) co_return;
  pushed.status = refused;
  enqueueKeys(bookId, {"acl"});
  if (scheduler_) scheduler_->noteFail(bookId, {"acl"});
}

}  // namespace voma
