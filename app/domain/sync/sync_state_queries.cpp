#include "domain/sync/sync_state_queries.h"

#include <QScopeGuard>

#include "domain/common/json.h"
#include "domain/sync/on_worker.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_facts_text.h"
#include "domain/sync/sync_secrets.h"

namespace voma {
namespace {

bool flagged(const Json& state, const char* key) { return state.value(key, Json(false)) == Json(true); }

// Removes the flag and saves the state when it was set; whether it was.
QCoro::Task<bool> takeFlag(SyncSecrets& secrets, std::string bookId, const char* key) {
  auto state = std::make_shared<Json>(co_await secrets.bookState(bookId));
  if (!flagged(*state, key)) {
    releaseOnWorker(std::move(state));  // a large book's state is let go on a worker
    co_return false;
  }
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
  facts.keeper = facts.joined && flagged(state, "keeper");
  facts.keeperNew = flagged(state, "keeperNew");
  facts.keyedBuckets = syncKeyedBuckets(state);
  facts.baseline = SyncBaseline::fromSyncState(state);
  return facts;
}

// The store is read once. A large state holds a digest per record: its facts are
// read on a worker, from its text while it is plain, else from its tree, which
// is let go there.
QCoro::Task<SyncBookFacts> syncBookFactsOf(SyncSecrets& secrets, std::string bookId) {
  std::optional<SecretText> stored = co_await secrets.storedBookState(std::move(bookId));
  if (!stored || stored->size < kLargeSyncStateText) {
    const std::string text = stored ? stored->take() : std::string();
    co_return syncBookFactsOfState(openSyncBookState(text, secrets.lock()));
  }
  QCoro::Task<SyncBookFacts> reading =
      onWorker<SyncBookFacts>([stored = std::move(*stored), lock = secrets.lock()]() mutable {
        const auto wiped = qScopeGuard([&lock] {
          if (lock.key) wipeBytes(*lock.key);
        });
        const std::string text = stored.take();
        if (!lock.on) {
          if (std::optional<SyncBookFacts> read = syncBookFactsOfPlainText(text)) return std::move(*read);
        }
        return syncBookFactsOfState(openSyncBookState(text, lock));
      });
  co_return co_await std::move(reading);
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
  co_await takeFlag(secrets, std::move(bookId), "awaitPull");
}

QCoro::Task<bool> syncTakeKeeperNew(SyncSecrets& secrets, std::string bookId) {
  co_return co_await takeFlag(secrets, std::move(bookId), "keeperNew");
}

}  // namespace voma
