/*
 * Joins the outbox of unsent keys, the scheduler and the pull batch to the state behind
 * `SyncHost`. Edits enter through `enqueueKeys`, which queues their keys, shields them from a pull
 * in progress and has the outbox persisted; the scheduler picks the moment for a round and reaches
 * `runRound` through the hooks built here. `writeOutbox` stores the voids in the preferences and
 * the other changes in a journal file, and `loadFromPreferences` reads both back. `host_` may be
 * null, and the scheduler and pull batch with it, so entry points test for that. Coroutines that
 * use members after a suspension first check a `LifeWatch`.
 */
#include "state/sync/cloud_coordination.h"

#include <QDebug>
#include <QSettings>
#include <algorithm>

#include "domain/common/json.h"
#include "domain/common/one_thread_pool.h"
#include "domain/sync/on_worker.h"
#include "domain/sync/sync_baseline.h"
#include "domain/sync/sync_locked.h"
#include "domain/sync/upload_plan.h"
#include "state/cloud_sync.h"
#include "state/owned_task.h"
#include "state/preferences.h"
#include "state/sync/outbox_journal_file.h"
#include "state/sync/round_membership.h"

namespace voma {
namespace {

bool has(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The journal's writes, one at a time in the order they were taken.
QThreadPool& outboxWritingPool() {
  // Created at first use and shared by every coordination in the process, so two journal writes
  // cannot overtake each other.
  static OneThreadPool pool;
  return pool;
}

// The key and text are taken by value because they must survive the suspension; `preferences` is a
// reference and must outlive the write. A failure ends in the log, so whoever tracks the task does
// not see it.
QCoro::Task<> writeLogged(QSettings& preferences, QString key, QString text) {
  try {
    co_await writePreferenceAside(preferences, key, text);
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma preference" << key << "not stored:" << e.what();
  }
}

// A missing preference reads the same as an empty one.
std::string preferenceText(QSettings& preferences, const char* name) {
  return readPreferenceText(preferences, QString::fromLatin1(name)).value_or("");
}

}  // namespace

// The rules are built before any host is attached. That works because they look `host_` up when
// called, and `host_` is declared ahead of `outbox_`, so it is already null here.
CloudCoordination::CloudCoordination(std::unique_ptr<SyncClock> clock)
    : clock_(clock ? std::move(clock) : makeWallSyncClock()), outbox_(outboxRules()) {}

// The lifetime ends first, so a coroutine resumed during or after the teardown finds its owner
// gone before it touches a member.
CloudCoordination::~CloudCoordination() {
  lifetime_.end();
  attach(nullptr);
}

// The scheduler and the pull batch live only while a state is attached: a state
// that goes away takes its timers and running rounds with it.
void CloudCoordination::attach(SyncHost* host) {
  // Both are released before `host_` changes: the old scheduler's hooks would otherwise reach the
  // new host, and the old batch was built on the previous host's transactions.
  scheduler_.reset();
  pullBatch_.reset();
  host_ = host;
  if (!host_) return;
  scheduler_ = std::make_unique<SyncScheduler>(*clock_, schedulerHooks());
  // The texts are empty if the preferences were not loaded yet; `loadFromPreferences` then hands
  // them over itself, so either order works.
  scheduler_->loadFailures(noticesText_, activityText_);
  pullBatch_ = std::make_unique<PullBatchWriter>(host_->transactions(), host_->pullBatchHooks());
}

// One set of rules serves every host, as each lambda reads `host_` at the time of the call. With
// no host, no book counts as a cloud book and none pushes its catalog.
OutboxRules CloudCoordination::outboxRules() {
  OutboxRules rules;
  rules.isCloudBook = [this](const std::string& bookId) { return host_ && host_->isCloudBook(bookId); };
  rules.pushesCatalog = [this](const std::string& bookId) { return host_ && host_->pushesCatalog(bookId); };
  // The default is the other way round here: with no host, every account counts as keyed.
  rules.keysAccount = [this](const std::string& bookId, const std::string& accountId) {
    return !host_ || host_->keysAccount(bookId, accountId);
  };
  rules.foreignClosedDoc = [this](const std::string& bookId, const std::string& key) {
    return host_ && host_->foreignClosedDoc(bookId, key);
  };
  return rules;
}

// The scheduler's gate for a round. `roundBody` tests the lock and the loaded state again, since
// they can change before the round starts.
bool CloudCoordination::canRun(const std::string& bookId) const {
  return host_ && host_->isCloudBook(bookId) && host_->isLoaded(bookId) && !host_->isLocked();
}

// Several of these hooks use `host_` directly. They may, because `attach` creates the scheduler
// only after a host is set and destroys it before the host changes.
SchedulerHooks CloudCoordination::schedulerHooks() {
  SchedulerHooks hooks;
  hooks.canRun = [this](const std::string& bookId) { return canRun(bookId); };
  hooks.isLocal = [this](const std::string& bookId) { return host_->isLocalBook(bookId); };
  hooks.currentBookId = [this] { return host_->currentBookId(); };
  hooks.hasOutbound = [this](const std::string& bookId) { return outbox_.hasOutbound(bookId); };
  hooks.queueHasCatalog = [this](const std::string& bookId) { return has(outbox_.queueOf(bookId), "catalog"); };
  hooks.transferForbids = [this](const std::string& bookId) { return host_ && host_->transferForbids(bookId); };
  hooks.onExists = [this](std::string bookId, bool maintain, bool pullFirst, SyncReport report) {
    return host_->takeFreshBookId(std::move(bookId), maintain, pullFirst, std::move(report));
  };
  hooks.removed = [this](const std::string& bookId) { return host_->hasRemovedNotice(bookId); };
  // The hook is named `roundBody` but enters at `runRound`, the wrapper that also tells the host
  // how the round ended.
  hooks.roundBody = [this](std::string bookId, bool maintain, bool pullFirst) {
    return runRound(std::move(bookId), maintain, pullFirst);
  };
  hooks.releaseBook = [this](const std::string& bookId) { host_->releaseBook(bookId); };
  hooks.pulse = [this] { host_->pulse(); };
  hooks.writePreference = [this](const char* key, const std::string& text) { writeLater(key, text); };
  return hooks;
}

// ---- the outbox ------------------------------------------------------------

void CloudCoordination::queueKeys(const std::string& bookId, const std::vector<std::string>& keys) {
  // Both flags stay false, so keys that come this way count as local edits.
  enqueueKeys(bookId, keys);
}

void CloudCoordination::enqueueKeys(const std::string& bookId, const std::vector<std::string>& keys, bool remote,
                                    bool seeded) {
  if (!host_) return;
  // While `takeAccepted` checks this book, it must know which keys were queued again: for those it
  // compares the live record, not a digest worked out ahead. If "tx:a" is edited meanwhile and its
  // digest no longer matches the pushed one, the key stays queued.
  if (const auto checking = editedDuringCheck_.find(bookId); checking != editedDuringCheck_.end()) {
    checking->second.insert(keys.begin(), keys.end());
  }
  // Set while a pull is protecting this book. Newly queued keys join the set at once, so a record
  // arriving later in the same pull does not replace the edit.
  std::set<std::string>* protect = pullBatch_ ? pullBatch_->protectedKeys(bookId) : nullptr;
  const EnqueueOutcome outcome = outbox_.enqueue(bookId, keys, remote, seeded, protect != nullptr);
  if (protect) protect->insert(outcome.protect.begin(), outcome.protect.end());
  // The stamps go first, because the intent is read from the host's catalog and must see them
  // applied.
  if (outcome.localCatalogEdit) {
    stampCatalogEdits(bookId, false);
    recordCatalogIntent(bookId);
  }
  // The wake stands ahead of the return below because an enqueue can call for one without changing
  // anything worth writing.
  if (outcome.wake && scheduler_) scheduler_->wakeIdle(bookId);
  if (!outcome.write) return;
  // Started without waiting for it; a caller that needs the write finished, such as
  // `clearCloudMemory`, awaits it itself.
  host_->persistOutbox();
  host_->pulse();
}

void CloudCoordination::dequeue(const std::string& bookId, const std::vector<std::string>& keys) {
  // Once "catalog" leaves the queue, the catalog as it stands becomes the observed state. This has
  // to come before the key is taken off, and needs a loaded book because the digests are made from
  // its catalog.
  if (has(keys, "catalog") && host_ && host_->isLoaded(bookId)) observeAll(bookId);
  outbox_.dequeue(bookId, keys);
}

// A book kept on this device only sends nothing; a file without bytes can never
// be stored on a server, and queued it would fail every round.
void CloudCoordination::wantUpload(const std::string& bookId, const std::string& bucketId,
                                   const std::vector<TxFile>& files) {
  if (bucketId.empty() || (host_ && host_->isLocalBook(bookId))) return;
  std::vector<std::string> ids;
  for (const TxFile& file : files) {
    if (!unsendableFile(file)) ids.push_back(file.id);
  }
  outbox_.wantUpload(bookId, bucketId, ids);
}

namespace {

// Gives copies in the outbox's order, so a caller can keep the result while the outbox changes.
template <class Item>
std::vector<Item> ofBook(const std::vector<Item>& items, const std::string& bookId) {
  std::vector<Item> mine;
  std::copy_if(items.begin(), items.end(), std::back_inserter(mine), [&](const Item& item) { return item.bookId == bookId; });
  return mine;
}

}  // namespace

std::vector<SyncFileUp> CloudCoordination::uploadsOf(const std::string& bookId) const {
  return ofBook(outbox_.ups(), bookId);
}
std::vector<SyncFileDrop> CloudCoordination::fileDropsOf(const std::string& bookId) const {
  return ofBook(outbox_.drops(), bookId);
}
std::vector<SyncVoid> CloudCoordination::voidsOf(const std::string& bookId) const {
  return ofBook(outbox_.voids(), bookId);
}

// Until devices hold per-account bucket keys, every live account counts as one
// whose keys this device handles.
void CloudCoordination::dropGoneAccountKeys(const std::string& bookId, const std::vector<Account>& accounts) {
  dropGoneAccountKeysOf(bookId, accounts, outbox_.queueOf(bookId));
}

bool CloudCoordination::dropGoneAccountKeysOf(const std::string& bookId, const std::vector<Account>& accounts,
                                              const std::vector<std::string>& queue) {
  std::set<std::string> live;
  for (const Account& account : accounts) live.insert(account.id);
  // Only this book's voids are weighed; the outbox's list mixes the voids of all books.
  std::vector<SyncVoid> bookVoids;
  std::copy_if(outbox_.voids().begin(), outbox_.voids().end(), std::back_inserter(bookVoids),
               [&](const SyncVoid& item) { return item.bookId == bookId; });
  // The first `live` is the accounts that exist, the last the accounts whose keys this device
  // handles. They are the same set for now.
  const bool dropped = outbox_.dequeue(bookId, syncDropGoneAccountKeys(live, queue, bookVoids, live));
  // The voids are erased from the outbox's own list. Both removals run before the result is
  // formed, so one erased void gives true even if no key was dequeued.
  const auto gone = std::erase_if(outbox_.voids(), [&](const SyncVoid& item) {
    return item.bookId == bookId && syncVoidGone(item, live);
  });
  return dropped || gone > 0;
}

// What changed since the last write is appended to the journal, so a write
// costs what the change is; a journal grown well past what the outbox holds is
// written anew, whole. When a write fails, the next one is whole. The change and
// the voids are taken here, together, and stored off the UI thread: the voids
// first, so the journal never names a void the preferences lack.
QCoro::Task<> CloudCoordination::writeOutbox(QSettings& preferences) {
  const LifeWatch alive = lifetime_.watch();
  // With a stored size of 500 the limit is 2024 lines, so a journal of 2025 is rewritten. The 1024
  // keeps a small outbox from being rewritten after every few edits.
  if (journalLines_ > 2 * outbox_.storedSize() + 1024) outbox_.storeWholeNext();
  std::string voids = outbox_.voidsText();
  // Shared with the worker, so the lines stay valid there even if this coroutine is destroyed
  // first.
  auto journal = std::make_shared<const SyncOutbox::JournalWrite>(outbox_.takeJournal());
  // After a failed voids write `voidsStored_` is empty and equals no text, so the write goes ahead
  // even with no new change.
  if (journal->empty() && voids == voidsStored_) co_return;
  std::exception_ptr failure;
  try {
    co_await storeVoids(preferences, std::move(voids));
    // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
    QCoro::Task<> storing = runOnPool(outboxWritingPool(), [path = outboxJournalPath(preferences), journal] {
      // The journal is empty when only the voids changed; the file is then left alone.
      if (!journal->empty()) storeOutboxJournal(path, journal->lines(), journal->whole);
    });
    co_await std::move(storing);
  } catch (...) {
    // Kept for later, so that the owner's life is checked before `outbox_` is touched.
    failure = std::current_exception();
  }
  alive.check();
  if (failure) {
    // The changes were already taken out of the outbox's pending ones, so an append could no
    // longer supply them; only a whole write holds them again.
    outbox_.storeWholeNext();
    std::rethrow_exception(failure);
  }
  // Keeps the line count without reading the file. Small parts and two lists of 3 and 5 changes
  // make 1 + 3 + 5 = 9, so a journal of 40 lines counts 49; a whole write starts again at 1.
  std::size_t changed = journal->smallParts ? 1 : 0;
  for (const auto& [name, changes] : journal->changes) changed += changes.size();
  journalLines_ = journal->whole ? 1 : journalLines_ + changed;
}

// Notes the rounds keep (reached books, failures, activity) must not stall the
// UI thread on a disk write; the memory copy is what the program reads.
void CloudCoordination::writeLater(const char* key, std::string text) {
  if (!host_) return;
  QSettings& preferences = host_->preferences();
  // The key and text are copied into the task because the caller's pointer may not last until it
  // runs. `preferences` is only referenced and must outlive the write, which the host is given to
  // track.
  host_->trackWrite(startOwned(lifetime_.watch(), [&preferences, key = QString::fromLatin1(key),
                                                    text = QString::fromStdString(text)] {
    return writeLogged(preferences, key, text);
  }));
}

// An unchanged list is not written again; after a failed write it is.
QCoro::Task<> CloudCoordination::storeVoids(QSettings& preferences, std::string text) {
  if (text == voidsStored_) co_return;
  const LifeWatch alive = lifetime_.watch();
  // Cleared before the write: if it throws, what is stored stays unknown and the next call does
  // not skip the list as unchanged.
  voidsStored_.reset();
  co_await writePreferenceAside(preferences, QStringLiteral("sync_voids"), QString::fromStdString(text));
  alive.check();
  voidsStored_ = std::move(text);
}

void CloudCoordination::loadFromPreferences(QSettings& preferences) {
  // The voids are loaded ahead of the journal, the same order in which `writeOutbox` stores them.
  outbox_.loadVoids(preferenceText(preferences, "sync_voids"));
  // Taken from the outbox and not from the raw preference, so later comparisons are between two
  // texts produced the same way.
  voidsStored_ = outbox_.voidsText();
  loadOutbox(preferences);
  noticesText_ = preferenceText(preferences, "sync_fail_notices");
  activityText_ = preferenceText(preferences, "sync_activity");
  reached_.load(preferences);
  // Reaches a scheduler that was attached before the preferences were loaded.
  if (scheduler_) scheduler_->loadFailures(noticesText_, activityText_);
}

// The journal holds the outbox once it was written; before that, an outbox
// stored whole in the preferences is read, and the first write stores it whole
// in the journal.
void CloudCoordination::loadOutbox(QSettings& preferences) {
  const std::optional<std::vector<std::string>> lines = readOutboxJournal(outboxJournalPath(preferences));
  if (!lines) {
    outbox_.loadOutbox(preferenceText(preferences, "sync_outbox"));
    // There is no journal to append to yet, so the first write must carry everything.
    outbox_.storeWholeNext();
    return;
  }
  journalLines_ = lines->size();
  // The older copy in the preferences is removed only when `loadJournal` answers 0; with another
  // answer it stays.
  if (outbox_.loadJournal(*lines) == 0 && preferences.contains(QStringLiteral("sync_outbox"))) {
    removePreference(preferences, QStringLiteral("sync_outbox"));
  }
}

QCoro::Task<> CloudCoordination::forgetBook(std::string bookId) {
  if (!host_) co_return;
  // The shared pointer keeps the client alive across the suspension, even if the host goes away
  // meanwhile. `isJoined` and `getObject` hold it for the same reason.
  const std::shared_ptr<CloudSync> cloud = host_->cloud();
  co_await cloud->forgetBook(std::move(bookId));
}

// A book whose sync state cannot be read (a locked app, a damaged entry) counts as
// not joined, as a book that has no sync state yet.
QCoro::Task<bool> CloudCoordination::isJoined(std::string bookId) {
  if (!host_) co_return false;
  const LifeWatch alive = lifetime_.watch();
  const std::shared_ptr<CloudSync> cloud = host_->cloud();
  try {
    const bool joined = co_await cloud->isJoined(std::move(bookId));
    alive.check();
    co_return joined;
  } catch (const OwnerGone&) {
    // Has to come before the catch of `std::exception`, or an owner that went away could be
    // reported as a book that is not joined.
    throw;
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma sync: joined state unreadable:" << e.what();
    co_return false;
  }
}

// A large book's baseline holds a digest per record: the one it replaces is
// let go on a worker.
void CloudCoordination::keepBaseline(const std::string& bookId, SyncBaseline baseline) {
  // A book seen for the first time gets an empty baseline here, so the release below works the
  // same for it.
  SyncBaseline& kept = baselines_[bookId];
  releaseOnWorker(std::make_shared<SyncBaseline>(std::move(kept)));
  kept = std::move(baseline);
}

QCoro::Task<> CloudCoordination::clearCloudMemory(std::string bookId) {
  stamps_.forget(bookId);
  baselines_.erase(bookId);
  joined_.erase(bookId);
  // The whole list is written again, and only if the book was on it.
  if (reached_.forget(bookId)) writeLater(CloudReached::kKey, reached_.text());
  // The outbox forgets the book even with no host, because that test comes first. If it held
  // nothing of the book, there is nothing to persist.
  if (!outbox_.forgetBook(bookId) || !host_) co_return;
  co_await host_->persistOutbox();
}

QCoro::Task<std::optional<Bytes>> CloudCoordination::getObject(Book book, std::string fileId) {
  if (!host_) co_return std::nullopt;
  const std::shared_ptr<CloudSync> cloud = host_->cloud();
  co_return co_await cloud->getObject(std::move(book), std::move(fileId));
}

// ---- catalog bookkeeping ---------------------------------------------------

void CloudCoordination::stampCatalogEdits(const std::string& bookId, bool adopt) {
  if (bookId.empty() || !host_ || !host_->isLoaded(bookId)) return;
  const std::vector<std::int64_t> stamps = stamps_.stamp(bookId, host_->catalogRows(bookId), clock_->nowMs(), adopt);
  host_->applyCatalogStamps(bookId, stamps);
  // With `adopt`, the rows as they are now also become the observed state, as they do when
  // "catalog" leaves the queue.
  if (adopt) observeAll(bookId);
}

void CloudCoordination::recordCatalogIntent(const std::string& bookId) {
  if (!host_ || !host_->isLoaded(bookId)) return;
  // A reference into the outbox: `recordIntent` changes the stored set in place.
  std::set<std::string>& edits = outbox_.catalogEdits(bookId);
  stamps_.recordIntent(bookId, catalogDigests(host_->catalogPlain(bookId)), edits);
  if (std::set<std::string>* protect = pullBatch_ ? pullBatch_->protectedKeys(bookId) : nullptr) {
    // The broad keys give way to the entries really edited, so a running pull can still bring in
    // the catalog entries nobody touched here.
    protect->erase("header");
    protect->erase("catalog");
    protect->insert(edits.begin(), edits.end());
  }
}

void CloudCoordination::observeAll(const std::string& bookId) {
  // `stamps_` chooses which entries it needs digests of; no key set means the whole catalog. Both
  // callers have checked that the book is loaded.
  stamps_.observe(bookId, [&](const std::optional<std::set<std::string>>& keys) {
    return catalogDigests(host_->catalogPlain(bookId), keys);
  });
}

bool CloudCoordination::hasCatalogEdits(const std::string& bookId) const {
  const std::optional<std::set<std::string>> edits = outbox_.catalogEditsOf(bookId);
  // No stored set and an empty set both mean no edit.
  return edits && !edits->empty();
}

void CloudCoordination::noteCatalogEdit(const std::string& bookId, const std::string& entryKey) {
  // Only marks the entry: nothing is queued, woken or persisted here.
  outbox_.catalogEdits(bookId).insert(entryKey);
}

// ---- scheduling ------------------------------------------------------------

void CloudCoordination::syncIfEntered(const std::string& bookId) {
  // When a transfer takes the book over, the scheduler is not asked to sync it as well.
  if (host_ && host_->transferTakesOver(bookId)) return;
  if (scheduler_) scheduler_->syncIfEntered(bookId);
}
void CloudCoordination::startSyncTick() {
  // Like the forwards below, this does nothing while no host is attached, as there is no scheduler
  // then.
  if (scheduler_) scheduler_->startTick();
}
void CloudCoordination::syncTickNow() {
  if (scheduler_) scheduler_->tickNow();
}
void CloudCoordination::wakeIdleSync(const std::optional<std::string>& bookId) {
  if (scheduler_) scheduler_->wakeIdle(bookId);
}
void CloudCoordination::syncBook(const std::string& bookId, bool maintain) {
  if (scheduler_) scheduler_->requestSync(bookId, maintain);
}
void CloudCoordination::pushCloudSoon(const std::string& bookId) {
  if (scheduler_) scheduler_->pushSoon(bookId);
}
void CloudCoordination::pushCloud(const std::string& bookId) {
  if (scheduler_) scheduler_->push(bookId);
}
void CloudCoordination::cancelSyncTimers() {
  if (scheduler_) scheduler_->cancelTimers();
}
bool CloudCoordination::syncRunning(const std::string& bookId) const {
  return scheduler_ && scheduler_->running(bookId);
}

QCoro::Task<SyncReport> CloudCoordination::syncBookNow(std::string bookId, bool maintain, bool pullFirst) {
  // An empty report carries no status, which reads as a round without an error that pushed
  // nothing.
  if (!scheduler_) co_return SyncReport{};
  co_return co_await scheduler_->syncBook(std::move(bookId), maintain, pullFirst);
}

// ---- what book transfers ask -----------------------------------------------

bool CloudCoordination::hasPendingTransfer(const std::string& bookId) const {
  // The same question the scheduler asks through its `transferForbids` hook, so both get one
  // answer.
  return host_ && host_->transferForbids(bookId);
}

QCoro::Task<SyncReport> CloudCoordination::roundReport(std::string bookId, bool maintain, bool pullFirst) {
  co_return co_await syncBookNow(std::move(bookId), maintain, pullFirst);
}

QCoro::Task<> CloudCoordination::settleRound(std::string bookId) {
  if (scheduler_) co_await scheduler_->settle(std::move(bookId));
}

std::size_t CloudCoordination::queuedUploads(const std::string& bookId) const {
  // Counts in place, without the copies `uploadsOf` would make.
  return static_cast<std::size_t>(std::count_if(outbox_.ups().begin(), outbox_.ups().end(),
                                                [&](const SyncFileUp& up) { return up.bookId == bookId; }));
}

void CloudCoordination::noteSyncFail(const std::string& bookId, const std::vector<std::string>& keys) {
  if (scheduler_) scheduler_->noteFail(bookId, keys);
}

void CloudCoordination::clearSyncFail(const std::string& bookId) {
  if (scheduler_) scheduler_->clearFail(bookId);
}

// ---- status ----------------------------------------------------------------

bool CloudCoordination::isSyncVisible(const std::string& bookId) const {
  return scheduler_ && scheduler_->isVisible(bookId);
}
std::optional<std::int64_t> CloudCoordination::lastSyncOf(const std::string& bookId) const {
  // An empty result can also mean that no scheduler exists.
  return scheduler_ ? scheduler_->lastFullSuccess(bookId) : std::nullopt;
}
std::optional<std::string> CloudCoordination::syncErrorOf(const std::string& bookId) const {
  return scheduler_ ? scheduler_->errorOf(bookId) : std::nullopt;
}
std::optional<SyncFailNotice> CloudCoordination::syncFailOf(const std::string& bookId) const {
  return scheduler_ ? scheduler_->failOf(bookId) : std::nullopt;
}
std::vector<std::string> CloudCoordination::pendingSyncKeys(const std::string& bookId) const {
  // This and the two queries below read the outbox, which outlives a detached host, so they answer
  // without a scheduler.
  return outbox_.pendingSyncKeys(bookId);
}
std::optional<std::string> CloudCoordination::pendingUploadBucket(const std::string& bookId,
                                                                  const std::string& fileId) const {
  return outbox_.pendingUploadBucket(bookId, fileId);
}
std::optional<SyncVoid> CloudCoordination::pendingVoid(const std::string& bookId, const std::string& txId) const {
  return outbox_.pendingVoid(bookId, txId);
}

QCoro::Task<SyncRunOutcome> CloudCoordination::runSync(std::string bookId) {
  // Runs with the defaults, `maintain` and `pullFirst` both true, so the round pulls first and
  // then does its upkeep even if nothing is queued.
  const SyncReport report = co_await syncBookNow(std::move(bookId));
  co_return SyncRunOutcome{report.status, static_cast<int>(report.pushedCount), report.removed};
}

}  // namespace voma
