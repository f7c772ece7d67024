/*
 * Answers questions about a book's sync state and clears its one-off flags. The single questions
 * each read the whole state through SyncSecrets, while syncBookFactsOf gathers the facts in one
 * reading. Both updates go through takeFlag, which reads, erases and saves with awaits in between,
 * so callers must keep other writers of the same book's state out until it ends.
 */
#include "domain/sync/sync_state_queries.h"

#include "domain/common/json.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_facts_text.h"
#include "domain/sync/sync_secrets.h"
#include "domain/sync/sync_state_reading.h"

namespace voma {
namespace {

// Needs an object, which openSyncBookState ensures. A missing member, the number 1 or the text
// "true" reads as not set.
bool flagged(const Json& state, const char* key) { return state.value(key, Json(false)) == Json(true); }

// Removes the flag and saves the state when it was set; whether it was.
QCoro::Task<bool> takeFlag(SyncSecrets& secrets, std::string bookId, const char* key) {
  // Held by a shared pointer so that the whole tree can be handed to a worker for release without
  // a copy.
  auto state = std::make_shared<Json>(co_await secrets.bookState(bookId));
  if (!flagged(*state, key)) {
    releaseOnWorker(std::move(state));  // a large book's state is let go on a worker
    co_return false;
  }
  // The flag is erased, not set to false, so a second call finds nothing and returns false without
  // a write.
  state->erase(key);
  co_await secrets.saveBook(bookId, std::move(*state));
  co_return true;
}

}  // namespace

SyncBookFacts syncBookFactsOfState(const Json& state) {
  SyncBookFacts facts;
  facts.joined = flagged(state, "joined");
  facts.awaitingJoin = flagged(state, "awaitPull");
  facts.catalogSeen = flagged(state, "catalogSeen");
  // A keeper flag counts only together with joined, the same rule as in syncIsKeeper. keeperNew
  // below is reported as stored, without that condition.
  facts.keeper = facts.joined && flagged(state, "keeper");
  facts.keeperNew = flagged(state, "keeperNew");
  facts.keyedBuckets = syncKeyedBuckets(state);
  facts.baseline = SyncBaseline::fromSyncState(state);
  return facts;
}

// A large plain state's facts are read from its text, without its tree.
QCoro::Task<SyncBookFacts> syncBookFactsOf(SyncSecrets& secrets, std::string bookId) {
  co_return co_await readSyncBookState<SyncBookFacts>(
      secrets, std::move(bookId), [](std::string_view text, const SyncAppLock& lock) {
        // Reading from the text needs plain JSON, so it is tried only with the lock off. When that
        // reader gives nothing, the state is parsed in full below.
        if (!lock.on && text.size() >= kLargeSyncStateText) {
          if (std::optional<SyncBookFacts> read = syncBookFactsOfPlainText(text)) return std::move(*read);
        }
        return syncBookFactsOfState(openSyncBookState(text, lock));
      });
}

QCoro::Task<SyncBaseline> syncBaselineOf(SyncSecrets& secrets, std::string bookId) {
  co_return SyncBaseline::fromSyncState(co_await secrets.bookState(std::move(bookId)));
}

QCoro::Task<std::set<std::string>> syncKeyedBucketsOf(SyncSecrets& secrets, std::string bookId) {
  co_return syncKeyedBuckets(co_await secrets.bookState(std::move(bookId)));
}

QCoro::Task<bool> syncIsKeeper(SyncSecrets& secrets, std::string bookId) {
  const Json state = co_await secrets.bookState(std::move(bookId));
  co_return flagged(state, "joined") && flagged(state, "keeper");
}

QCoro::Task<bool> syncCatalogSeen(SyncSecrets& secrets, std::string bookId) {
  co_return flagged(co_await secrets.bookState(std::move(bookId)), "catalogSeen");
}

QCoro::Task<bool> syncAwaitingJoinPull(SyncSecrets& secrets, std::string bookId) {
  co_return flagged(co_await secrets.bookState(std::move(bookId)), "awaitPull");
}

QCoro::Task<void> syncFinishJoinPull(SyncSecrets& secrets, std::string bookId) {
  // Whether the flag was set is dropped: ending a join pull that was already ended is no failure
  // and writes nothing.
  co_await takeFlag(secrets, std::move(bookId), "awaitPull");
}

QCoro::Task<bool> syncTakeKeeperNew(SyncSecrets& secrets, std::string bookId) {
  co_return co_await takeFlag(secrets, std::move(bookId), "keeperNew");
}

}  // namespace voma
