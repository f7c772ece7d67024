// The sync status the screens read, as the sync coordination reports it.
#include "state/app_state.h"

namespace voma {

const SyncStatusSource* AppState::syncStatus() const { return dynamic_cast<const SyncStatusSource*>(sync_.get()); }

QCoro::Task<SyncRunOutcome> AppState::syncBook(std::string bookId) {
  auto* source = dynamic_cast<SyncStatusSource*>(sync_.get());
  if (!source) co_return connectFailure();
  // The coordination outlives the run: the state holds it by a shared pointer.
  const std::shared_ptr<SyncCoordination> keep = sync_;
  co_return co_await source->runSync(std::move(bookId));
}

QCoro::Task<> AppState::syncCurrentBook() {
  if (currentBookId.empty()) co_return;
  co_await syncBook(currentBookId);
}

std::optional<BookDoc> AppState::docById(const std::string& id) const {
  for (const BookDoc& doc : rows_.docs) {
    if (doc.id == id) return doc;
  }
  return std::nullopt;
}

}  // namespace voma
