#pragma once
// When cloud books sync. One round runs per book; callers during a run share its
// result and fold into one re-run. Round bodies of all books run one at a time.
// A round is shown as syncing only after 800 ms. The 5 s tick serves the book on
// screen and backs off over idle rounds (5 s after work, then 15, 30, 60 s); a
// failed round keeps the tick away for 15 s and retries the book on screen 5 s
// later after the first and second failure in a row. Status for the screens
// (visibility, last full success, error word, failure notice) lives here too.
#include <QCoro/QCoroTask>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/common/lifetime.h"
#include "domain/sync/sync_report.h"
#include "state/pending.h"
#include "state/sync/sync_clock.h"
#include "state/sync/sync_failures.h"
#include "state/write_chain.h"

namespace voma {

// What the scheduler asks of the state and of the round.
struct SchedulerHooks {
  // A cloud book in the catalog, with its contents loaded, while the app is unlocked.
  std::function<bool(const std::string& bookId)> canRun;
  std::function<bool(const std::string& bookId)> isLocal;
  std::function<std::string()> currentBookId;
  std::function<bool(const std::string& bookId)> hasOutbound;
  std::function<bool(const std::string& bookId)> queueHasCatalog;
  // Book transfers forbid a round ("busy").
  std::function<bool(const std::string& bookId)> transferForbids;
  // A round answered "exists": what to answer instead (a fresh book id's report).
  std::function<QCoro::Task<SyncReport>(std::string bookId, bool maintain, bool pullFirst, SyncReport report)> onExists;
  // The book has a removed-book notice.
  std::function<bool(const std::string& bookId)> removed;
  // The round itself; it records its own failures through the scheduler.
  std::function<QCoro::Task<SyncReport>(std::string bookId, bool maintain, bool pullFirst)> roundBody;
  // Releases the decrypted data of a book that is not on screen.
  std::function<void(const std::string& bookId)> releaseBook;
  std::function<void()> pulse;
  // Stores a preference value; a failure throws.
  std::function<void(const char* key, const std::string& text)> writePreference;
};

class SyncScheduler {
 public:
  static constexpr std::int64_t kVisibleAfterMs = 800;
  static constexpr std::int64_t kTickMs = 5000;
  static constexpr std::int64_t kPushDebounceMs = 400;
  static constexpr std::int64_t kCooldownMs = 15000;
  static constexpr std::int64_t kRetryMs = 5000;

  SyncScheduler(SyncClock& clock, SchedulerHooks hooks) : clock_(clock), hooks_(std::move(hooks)) {}
  // Ends its rounds' bookkeeping and cancels every timer it armed.
  ~SyncScheduler();

  // Starts the book's round or joins the running one.
  QCoro::Task<SyncReport> syncBook(std::string bookId, bool maintain = true, bool pullFirst = true);
  // The same, for callers that do not wait; failures are logged.
  void requestSync(const std::string& bookId, bool maintain = true, bool pullFirst = true);
  bool running(const std::string& bookId) const { return runs_.contains(bookId); }
  // Completes once the book's running round, if any, has ended; its failure is ignored.
  QCoro::Task<> settle(std::string bookId);

  void startTick();
  void tickNow();
  void wakeIdle(const std::optional<std::string>& bookId);
  void pushSoon(const std::string& bookId);
  void push(const std::string& bookId);
  void syncIfEntered(const std::string& bookId);
  // Pulled records handed to the merge; a tick round that applied none may be idle.
  void noteApplied(std::int64_t count) { appliedOps_ += count; }
  // Locking the app forgets every retry and push timer.
  void cancelTimers();

  void noteFail(const std::string& bookId, const std::vector<std::string>& keys);
  void settleFail(const std::string& bookId);
  void clearFail(const std::string& bookId);

  bool isVisible(const std::string& bookId) const { return visible_.contains(bookId); }
  // Milliseconds since the epoch of the last full success.
  std::optional<std::int64_t> lastFullSuccess(const std::string& bookId) const;
  std::optional<std::string> errorOf(const std::string& bookId) const { return failures_.activityOf(bookId, "error"); }
  std::optional<SyncFailNotice> failOf(const std::string& bookId) const { return failures_.noticeOf(bookId); }
  std::optional<std::int64_t> lastSyncAt(const std::string& bookId) const;
  bool syncedOnce(const std::string& bookId) const { return syncedOnce_.contains(bookId); }

  void loadFailures(const std::string& noticesText, const std::string& activityText);

 private:
  struct Run {
    std::uint64_t id = 0;
    Pending done;
    std::shared_ptr<SyncReport> report;
    SyncClock::TimerId shownTimer = 0;
  };
  Run startOrJoin(const std::string& bookId, bool maintain, bool pullFirst);
  void finishRun(const std::string& bookId, std::uint64_t runId);
  QCoro::Task<SyncReport> syncBookNow(std::string bookId, bool maintain, bool pullFirst);
  QCoro::Task<SyncReport> onChain(std::string bookId, bool maintain, bool pullFirst);
  void noteIdleRound(const std::string& bookId, const SyncReport& report, std::int64_t appliedBefore);
  void recordActivity(const std::string& bookId, const std::string& key, const std::string& value);
  void persistFails();
  void cancelTimer(std::map<std::string, SyncClock::TimerId>& timers, const std::string& bookId);

  SyncClock& clock_;
  SchedulerHooks hooks_;
  SyncFailures failures_;
  std::map<std::string, Run> runs_;
  std::map<std::string, bool> again_;
  std::set<std::string> visible_;
  WriteChain chain_;
  std::optional<SyncClock::TimerId> tick_;
  std::map<std::string, int> idleRounds_;
  std::map<std::string, std::int64_t> idleUntil_;
  std::map<std::string, std::int64_t> cooldown_;
  std::map<std::string, SyncClock::TimerId> retryTimers_;
  std::map<std::string, SyncClock::TimerId> pushTimers_;
  std::int64_t appliedOps_ = 0;
  std::map<std::string, std::int64_t> lastSyncAt_;
  std::set<std::string> syncedOnce_;
  std::uint64_t lastRunId_ = 0;
  Lifetime lifetime_;
};

}  // namespace voma
