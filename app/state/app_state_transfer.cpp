// Saved clouds, re-keying and book transfers, as the pages reach them; the work
// is SavedClouds', BookRekey's and BookTransfers' (state/transfer/). Below, what
// they reach of the core.
#include "state/app_state.h"
#include "state/transfer/saved_clouds.h"

namespace voma {

TransferState AppState::transferState() {
  return {*this, *this, *members_, *catalog_, *opening_, *ledger_, *profile_, *appLock_};
}

PerBookMemory AppState::perBookMemory() {
  return {bmk_, revConfig_, revLedger_, persistTail_, loaded_, modeKnown_, joinedBooks_,
          pinOn_, bookBio_, bookGraceSec_, bookDestroyOnFail_, bookFailCount_, bookLockUntil_};
}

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
