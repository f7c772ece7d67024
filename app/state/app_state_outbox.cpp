// The outbox: which books collect sync keys, queueing keys and waking the book's
// idle sync, and writing the outbox behind every burst of changes.
#include "state/app_state.h"

namespace voma {

bool AppState::isCloudBook_(const std::string& bookId) const {
  const Book* found = bookById(bookId);
  return !found || found->mode != BookMode::local;
}

bool AppState::livesOnServer_(const std::string& bookId) const {
  const Book* found = bookById(bookId);
  return found && found->mode != BookMode::local;
}

void AppState::enqueue_(const std::string& bookId, const std::vector<std::string>& keys) {
  if (sync_->enqueue(bookId, keys)) sync_->wakeIdleSync(bookId);
}

// The outbox is stored as it is when the write runs, so nothing of a burst that
// joined it is left out.
Pending AppState::persistOutbox_() {
  return writes_.outbox([this] { return sync_->writeOutbox(*prefs_); });
}

}  // namespace voma
