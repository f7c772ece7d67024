#pragma once
// What the screens read of a book's sync: whether a run shows, when the book last
// synced in full, its last error word, its failure notice, what waits in its
// outbox, and a run started on request. Until books sync, the outbox keeper
// answers: nothing runs, nothing ever synced, and a run asked for ends "connect".
#include <QCoro/QCoroTask>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/sync/sync_outbox_items.h"

namespace voma {

// The keys a book's last failed rounds could not send, and how often they tried.
struct SyncFailNotice {
  std::string bookId;
  int attempts = 0;
  std::vector<std::string> keys;
};

// How one requested run ended: a status word (none on success), how many
// operations reached the server, and whether this device was taken off the book.
struct SyncRunOutcome {
  std::optional<std::string> status;
  int pushedCount = 0;
  bool removed = false;
};

// What a run ends with when no server can be reached.
inline SyncRunOutcome connectFailure() {
  SyncRunOutcome outcome;
  outcome.status = "connect";
  return outcome;
}

class SyncStatusSource {
 public:
  virtual ~SyncStatusSource() = default;
  // A run of the book has lasted long enough to be shown.
  virtual bool isSyncVisible(const std::string& bookId) const = 0;
  // Milliseconds since the epoch of the last complete successful sync.
  virtual std::optional<std::int64_t> lastSyncOf(const std::string& bookId) const = 0;
  virtual std::optional<std::string> syncErrorOf(const std::string& bookId) const = 0;
  virtual std::optional<SyncFailNotice> syncFailOf(const std::string& bookId) const = 0;
  // Queue keys in queue order, then "file:" + id of each queued upload.
  virtual std::vector<std::string> pendingSyncKeys(const std::string& bookId) const = 0;
  virtual std::optional<std::string> pendingUploadBucket(const std::string& bookId,
                                                         const std::string& fileId) const = 0;
  virtual std::optional<SyncVoid> pendingVoid(const std::string& bookId, const std::string& txId) const = 0;
  // Runs (or joins) the book's sync round.
  virtual QCoro::Task<SyncRunOutcome> runSync(std::string bookId) = 0;
};

}  // namespace voma
