/*
 * Decides when a book's sync round starts, and keeps at most one run per book in `runs_`. Every
 * request goes through startOrJoin, which starts a run or marks the running one for a follow-up;
 * the run passes through syncBookNow to the shared chain, where round bodies take turns, and
 * finishRun then clears it and starts the follow-up. The tick, debounced pushes and retries after
 * failures all feed this path, while the cooldown and idle backoff hold back only the tick.
 * Coroutines check the owner's lifetime after waiting, before they touch members again.
 */
#include "state/sync/sync_scheduler.h"

#include <QDateTime>
#include <QDebug>
#include <algorithm>
#include <array>

#include "state/owned_task.h"

namespace voma {
namespace {

// The tick's wait after a round that did work, then after 1, 2 and 3+ idle rounds.
constexpr std::array<std::int64_t, 4> kIdleDelaysMs = {5000, 15000, 30000, 60000};

SyncReport busyReport() {
  SyncReport report;
  report.status = "busy";
  return report;
}

// UTC with milliseconds, the format lastFullSuccess parses back: 0 gives
// "1970-01-01T00:00:00.000Z".
std::string isoUtc(std::int64_t ms) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

}  // namespace

SyncScheduler::~SyncScheduler() {
  // The lifetime ends before anything else, so a coroutine resumed later stops at its check. The
  // timers' callbacks hold `this`, so each kind of timer is cancelled as well.
  lifetime_.end();
  if (tick_) clock_.cancel(*tick_);
  for (const auto& [bookId, run] : runs_) clock_.cancel(run.shownTimer);
  cancelTimers();
}

QCoro::Task<SyncReport> SyncScheduler::syncBook(std::string bookId, bool maintain, bool pullFirst) {
  // The run is a copy, so its report slot outlives the map entry that finishRun erases. A caller
  // that joined gets the report of the round already running, not of the follow-up.
  const Run run = startOrJoin(bookId, maintain, pullFirst);
  co_await run.done;
  co_return *run.report;
}

QCoro::Task<> SyncScheduler::settle(std::string bookId) {
  const auto found = runs_.find(bookId);
  if (found == runs_.end()) co_return;
  // Copied before waiting, as the entry is gone once the round ends. A follow-up round is not
  // waited for.
  const Pending done = found->second.done;
  co_await done.settled();
}

void SyncScheduler::requestSync(const std::string& bookId, bool maintain, bool pullFirst) {
  const Run run = startOrJoin(bookId, maintain, pullFirst);
  // Nobody awaits this request, so a failed round is logged here instead of reaching a caller.
  startOwned(lifetime_.watch(), [done = run.done, bookId]() -> QCoro::Task<> {
    try {
      co_await done;
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma sync" << QString::fromStdString(bookId) << "round failed:" << e.what();
    }
  });
}

SyncScheduler::Run SyncScheduler::startOrJoin(const std::string& bookId, bool maintain, bool pullFirst) {
  // While a transfer forbids syncing, the answer is an already completed run with a busy report;
  // nothing enters the map and no follow-up is noted.
  if (hooks_.transferForbids && hooks_.transferForbids(bookId)) {
    return Run{0, Pending::completed(), std::make_shared<SyncReport>(busyReport()), 0};
  }
  if (const auto running = runs_.find(bookId); running != runs_.end()) {
    // The entry itself asks for a follow-up, even when its value is false. Requests with pullFirst
    // false, true, false during one round lead to a single follow-up with pullFirst true.
    bool& again = again_[bookId];
    again = again || pullFirst;
    return running->second;
  }
  // The id tells this run from a later one of the same book, so a late timer or finish cannot
  // touch the wrong run.
  const std::uint64_t runId = ++lastRunId_;
  const bool shown = maintain || (hooks_.hasOutbound && hooks_.hasOutbound(bookId));
  Run run{runId, Pending::completed(), std::make_shared<SyncReport>(), 0};
  // A round shows only once it has lasted kVisibleAfterMs, and only if it maintains or had
  // something to send when it began; a quiet tick round stays hidden.
  run.shownTimer = clock_.singleShot(kVisibleAfterMs, [this, bookId, runId, shown] {
    const auto found = runs_.find(bookId);
    if (!shown || found == runs_.end() || found->second.id != runId) return;
    visible_.insert(bookId);
    hooks_.pulse();
  });
  // Must be in the map before the task starts: the round may end without waiting, and finishRun
  // has to find it. Until then `done` is only a completed placeholder.
  runs_[bookId] = run;
  hooks_.pulse();
  const LifeWatch alive = lifetime_.watch();
  run.done = startOwned(alive, [this, alive, bookId, maintain, pullFirst, runId, slot = run.report]() -> QCoro::Task<> {
    try {
      *slot = co_await syncBookNow(bookId, maintain, pullFirst);
    } catch (const OwnerGone&) {
      throw;
    } catch (...) {
      alive.check();
      // A failed round must leave the map too, or later requests would keep joining a run that has
      // ended.
      finishRun(bookId, runId);
      throw;
    }
    alive.check();
    finishRun(bookId, runId);
  });
  // A round that ended without waiting has already left the map.
  if (const auto found = runs_.find(bookId); found != runs_.end() && found->second.id == runId) found->second.done = run.done;
  return run;
}

void SyncScheduler::finishRun(const std::string& bookId, std::uint64_t runId) {
  const auto found = runs_.find(bookId);
  if (found == runs_.end() || found->second.id != runId) return;
  clock_.cancel(found->second.shownTimer);
  visible_.erase(bookId);
  // Erased before the follow-up is requested, which would otherwise join this finished run.
  runs_.erase(found);
  hooks_.pulse();
  const auto again = again_.find(bookId);
  if (again == again_.end()) {
    // The book is released only when no follow-up waits and it is not the current book.
    if (hooks_.releaseBook && bookId != hooks_.currentBookId()) hooks_.releaseBook(bookId);
    return;
  }
  const bool pullFirst = again->second;
  // Taken out before the request, since that round may finish at once and would find the same mark
  // again. Follow-ups run with maintain set, whatever the joining callers passed.
  again_.erase(again);
  requestSync(bookId, true, pullFirst);
}

QCoro::Task<SyncReport> SyncScheduler::syncBookNow(std::string bookId, bool maintain, bool pullFirst) {
  if (hooks_.removed && hooks_.removed(bookId)) {
    SyncReport report;
    report.removed = true;
    co_return report;
  }
  // A book that cannot run gives an empty report without a status, and neither activity nor
  // syncedOnce_ is touched.
  if (!hooks_.canRun(bookId)) co_return SyncReport{};
  const LifeWatch alive = lifetime_.watch();
  SyncReport report;
  try {
    report = co_await onChain(bookId, maintain, pullFirst);
    alive.check();
    recordActivity(bookId, "error", syncActivityWord(report.status.value_or("")));
    if (!report.status && !report.removed) lastSyncAt_[bookId] = clock_.nowMs();
    // A full success needs a round that pulled first, reported no trouble and left nothing to
    // send.
    if (pullFirst && !report.status && !report.removed && !hooks_.hasOutbound(bookId)) {
      recordActivity(bookId, "fullSuccess", isoUtc(clock_.nowMs()));
    }
    // Called after the chained body has ended. Its report replaces the first one, but the activity
    // recorded above still describes the first.
    if (report.status == "exists" && hooks_.onExists) {
      report = co_await hooks_.onExists(bookId, maintain, pullFirst, report);
      alive.check();
    }
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    alive.check();
    // A failed round counts as having synced once; one cut short because the owner is gone does
    // not.
    syncedOnce_.insert(bookId);
    throw;
  }
  syncedOnce_.insert(bookId);
  co_return report;
}

// Round bodies of every book run one at a time, in the order asked for; a failed
// body never stops the ones behind it.
QCoro::Task<SyncReport> SyncScheduler::onChain(std::string bookId, bool maintain, bool pullFirst) {
  auto slot = std::make_shared<SyncReport>();
  const Pending body = chain_.enqueue([this, alive = lifetime_.watch(), slot, bookId, maintain, pullFirst]() -> QCoro::Task<> {
    // The body may get its turn long after it was queued, so the owner is checked before the hooks
    // are used.
    alive.check();
    *slot = co_await hooks_.roundBody(bookId, maintain, pullFirst);
  });
  co_await body;
  co_return *slot;
}

void SyncScheduler::startTick() {
  if (tick_) return;
  tick_ = clock_.every(kTickMs, [this] { tickNow(); });
}

void SyncScheduler::tickNow() {
  const std::string bookId = hooks_.currentBookId();
  // A running book is skipped rather than joined, because joining would cause a follow-up round.
  if (bookId.empty() || runs_.contains(bookId)) return;
  const std::int64_t now = clock_.nowMs();
  if (const auto cool = cooldown_.find(bookId); cool != cooldown_.end() && cool->second > now) return;
  if (!hooks_.canRun(bookId)) return;
  if (const auto idle = idleUntil_.find(bookId); idle != idleUntil_.end() && idle->second > now) return;
  // Remembered before the round so noteIdleRound can tell whether operations were applied
  // meanwhile. The counter is not kept per book.
  const std::int64_t appliedBefore = appliedOps_;
  startOwned(lifetime_.watch(), [this, alive = lifetime_.watch(), bookId, appliedBefore]() -> QCoro::Task<> {
    try {
      const SyncReport report = co_await syncBook(bookId, false, true);
      alive.check();
      noteIdleRound(bookId, report, appliedBefore);
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma sync" << QString::fromStdString(bookId) << "tick round failed:" << e.what();
    }
  });
}

void SyncScheduler::noteIdleRound(const std::string& bookId, const SyncReport& report, std::int64_t appliedBefore) {
  // A round with any status, busy included, counts as idle, as does one that pushed and applied
  // nothing and left nothing to send.
  const bool idle = report.status || report.removed ||
                    (report.pushedCount < 1 && appliedOps_ == appliedBefore && !hooks_.hasOutbound(bookId));
  const int count = idle ? idleRounds_[bookId] + 1 : 0;
  idleRounds_[bookId] = count;
  // The fifth idle round in a row has count 5, capped to index 3, so the wait is 60000 ms; a round
  // that did work resets it to 5000 ms.
  idleUntil_[bookId] = clock_.nowMs() + kIdleDelaysMs[static_cast<std::size_t>(std::min(count, 3))];
}

// Without a book the backoff of all books ends. A failure cooldown still holds back the tick.
void SyncScheduler::wakeIdle(const std::optional<std::string>& bookId) {
  if (!bookId) {
    idleRounds_.clear();
    idleUntil_.clear();
    return;
  }
  idleRounds_.erase(*bookId);
  idleUntil_.erase(*bookId);
}

void SyncScheduler::pushSoon(const std::string& bookId) {
  // Each call restarts the wait, so a burst of edits ends in one push.
  cancelTimer(pushTimers_, bookId);
  pushTimers_[bookId] = clock_.singleShot(kPushDebounceMs, [this, bookId] {
    pushTimers_.erase(bookId);
    push(bookId);
  });
}

// A push ignores the failure cooldown but leaves the notice and the idle backoff.
void SyncScheduler::push(const std::string& bookId) {
  // A direct push takes the place of a debounced one still waiting, which would otherwise start
  // another round.
  cancelTimer(pushTimers_, bookId);
  cooldown_.erase(bookId);
  if (!hooks_.canRun(bookId)) return;
  // Pulls first when the queue holds a catalog key. If a round is already running, the push
  // becomes its follow-up.
  requestSync(bookId, true, hooks_.queueHasCatalog(bookId));
}

void SyncScheduler::syncIfEntered(const std::string& bookId) {
  if (bookId.empty() || !hooks_.canRun(bookId)) return;
  requestSync(bookId);
}

void SyncScheduler::cancelTimers() {
  for (const auto& [bookId, timer] : retryTimers_) clock_.cancel(timer);
  for (const auto& [bookId, timer] : pushTimers_) clock_.cancel(timer);
  retryTimers_.clear();
  pushTimers_.clear();
}

void SyncScheduler::cancelTimer(std::map<std::string, SyncClock::TimerId>& timers, const std::string& bookId) {
  const auto found = timers.find(bookId);
  if (found == timers.end()) return;
  clock_.cancel(found->second);
  timers.erase(found);
}

void SyncScheduler::noteFail(const std::string& bookId, const std::vector<std::string>& keys) {
  if (hooks_.isLocal(bookId)) return;
  std::vector<std::string> failing = syncFailKeys(keys);
  // When none of the keys counts as a failure, the book is treated as recovered.
  if (failing.empty()) {
    settleFail(bookId);
    return;
  }
  const int attempts = failures_.note(bookId, std::move(failing)).attempts;
  cooldown_[bookId] = clock_.nowMs() + kCooldownMs;
  persistFails();
  hooks_.pulse();
  cancelTimer(retryTimers_, bookId);
  // The first two attempts plan a retry; from the third on only the cooldown and the notice
  // remain. The earlier retry timer is already cancelled by then.
  if (attempts >= 3) return;
  retryTimers_[bookId] = clock_.singleShot(kRetryMs, [this, bookId] {
    // The current book may have changed during the wait; a retry for a book no longer open is
    // dropped.
    const std::string current = hooks_.currentBookId();
    if (current == bookId && !hooks_.isLocal(current)) requestSync(current);
  });
}

void SyncScheduler::settleFail(const std::string& bookId) {
  cooldown_.erase(bookId);
  cancelTimer(retryTimers_, bookId);
  clearFail(bookId);
}

// Removes only the notice, leaving cooldown and retry alone; with nothing to clear there is no
// write and no pulse.
void SyncScheduler::clearFail(const std::string& bookId) {
  if (!failures_.clear(bookId)) return;
  persistFails();
  hooks_.pulse();
}

void SyncScheduler::persistFails() {
  // A failed write is only logged, so the notices in memory stay in force and the round goes on.
  try {
    hooks_.writePreference("sync_fail_notices", failures_.noticesText());
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma sync notices not stored:" << e.what();
  }
}

void SyncScheduler::recordActivity(const std::string& bookId, const std::string& key, const std::string& value) {
  // Memory and status are updated before the write, so they hold even if storing fails.
  failures_.setActivity(bookId, key, value);
  hooks_.pulse();
  try {
    hooks_.writePreference("sync_activity", failures_.activityText());
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma sync activity not stored:" << e.what();
  }
}

std::optional<std::int64_t> SyncScheduler::lastFullSuccess(const std::string& bookId) const {
  const std::optional<std::string> text = failures_.activityOf(bookId, "fullSuccess");
  if (!text) return std::nullopt;
  const QDateTime at = QDateTime::fromString(QString::fromStdString(*text), Qt::ISODateWithMs);
  // Text that is not a valid time is answered like a book without any full success.
  if (!at.isValid()) return std::nullopt;
  return at.toMSecsSinceEpoch();
}

std::optional<std::int64_t> SyncScheduler::lastSyncAt(const std::string& bookId) const {
  const auto found = lastSyncAt_.find(bookId);
  if (found == lastSyncAt_.end()) return std::nullopt;
  return found->second;
}

void SyncScheduler::loadFailures(const std::string& noticesText, const std::string& activityText) {
  failures_.loadActivity(activityText);
  failures_.loadNotices(noticesText);
}

}  // namespace voma
