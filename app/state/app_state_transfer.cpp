// Saved clouds, re-keying and book transfers, as the pages reach them; the work
// is SavedClouds', BookRekey's and BookTransfers' (state/transfer/).
#include "state/app_state.h"
#include "state/transfer/saved_clouds.h"

namespace voma {

QCoro::Task<std::optional<SavedCloud>> AppState::upsertSavedCloud(SavedCloudInput input) {
  co_return co_await savedClouds_->upsert(std::move(input));
}

std::vector<Book> AppState::savedCloudMoveBooks(const SavedCloudInput& input) const {
  return savedClouds_->moveNeedsConfirm(input);
}

std::optional<CloudPinChange> AppState::savedCloudPinChange(const SavedCloudInput& input) const {
  return savedClouds_->pinChange(input);
}

QCoro::Task<bool> AppState::removeSavedCloud(std::string id) { co_return co_await savedClouds_->remove(std::move(id)); }

bool AppState::savedCloudInUse(const SavedCloud& cloud) const { return savedClouds_->inUse(cloud); }

}  // namespace voma
