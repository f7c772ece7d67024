#include "state/profile/app_lock.h"
#include "state/profile/app_profile.h"
#include "state/transfer/saved_clouds.h"

#include "domain/common/json.h"
#include "domain/pairing/cloud_address.h"
#include "state/app_state.h"
#include "state/transfer/book_transfers.h"
#include "state/transfer/transfer_record.h"

namespace voma {

const std::vector<Book>& SavedClouds::books() const { return state_.books; }
const std::vector<SavedCloud>& SavedClouds::savedList() const { return state_.savedClouds; }

std::vector<Book> SavedClouds::moveNeedsConfirm(const SavedCloudInput& input) const {
  const std::optional<IdentityOnlyMove> move = identityOnlyMove(state_.savedClouds, input);
  std::vector<Book> named;
  if (!move) return named;
  for (const std::string& id : cloudBookIds(books(), move->matched.url)) named.push_back(*state_.bookById(id));
  return named;
}

QCoro::Task<std::optional<SavedCloud>> SavedClouds::upsert(SavedCloudInput input) {
  AppState& state = state_;
  const LifeWatch alive = state.lifetime_.watch();
  std::optional<CloudUpsertPlan> plan =
      planCloudUpsert(state.savedClouds, input, [&state] { return state.nextId("cloud"); });
  if (!plan) co_return std::nullopt;
  const SavedCloud entry = plan->entry;
  const std::vector<std::string> affected = cloudBookIds(books(), entry.url, plan->matchedUrl);
  BookTransfers& transfers = *state.transfers_;
  transfers.markReplacing(affected, true);
  std::exception_ptr failure;
  try {
    co_await moveBooks(std::move(*plan), affected);
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  alive.check();
  transfers.markReplacing(affected, false);
  if (failure) std::rethrow_exception(failure);
  state.notifyListeners();
  for (const std::string& id : affected) {
    if (id == state.currentBookId && state.bookContentsReady(id) && state.store_) state.sync_->syncIfEntered(id);
  }
  co_return entry;
}

QCoro::Task<> SavedClouds::moveBooks(CloudUpsertPlan plan, std::vector<std::string> bookIds) {
  AppState& state = state_;
  const LifeWatch alive = state.lifetime_.watch();
  for (const std::string& id : bookIds) {
    co_await state.sync_->settleRound(id);
    alive.check();
  }
  state.savedClouds = plan.clouds;
  state.markIdsStale();
  const SavedCloud& entry = plan.entry;
  for (Book& book : state.books) {
    if (std::find(bookIds.begin(), bookIds.end(), book.id) == bookIds.end()) continue;
    book.serverUrl = entry.url;
    book.tlsPin = entry.pin;
    if (plan.tokenGiven) book.serverKey = entry.token;
  }
  const Json patch = cloudPatch(entry.url, entry.pin, plan.tokenGiven ? std::optional(entry.token) : std::nullopt);
  for (const std::string& id : bookIds) {
    if (state.bookContentsReady(id)) state.persistBook(id);
    state.sync_->clearSyncFail(id);
  }
  // An upload that has not reached the server yet belongs to a book that is
  // still local: it follows the cloud too, or its resume would aim at the old pin.
  std::vector<std::string> addresses{entry.url};
  if (plan.matchedUrl) addresses.push_back(*plan.matchedUrl);
  for (const Book& book : std::vector<Book>(books())) {
    if (!state.transfers_->hasPendingBookTransfer(book.id)) continue;
    const std::optional<Json> record = co_await state.transfers_->readRecord(book.id);
    alive.check();
    if (!record || record->value("kind", "") != "upload") continue;
    const std::string target = normalizeCloudUrl(record->value("url", ""));
    if (std::find(addresses.begin(), addresses.end(), target) == addresses.end()) continue;
    co_await state.transfers_->patchRecord(book.id, patch);
    alive.check();
  }
  co_await state.persistCatalog();
  alive.check();
  co_await state.profile().persist(state.appLock().on);
  alive.check();
}

QCoro::Task<bool> SavedClouds::remove(std::string id) {
  AppState& state = state_;
  const LifeWatch alive = state.lifetime_.watch();
  const auto found = std::find_if(state.savedClouds.begin(), state.savedClouds.end(),
                                  [&](const SavedCloud& cloud) { return cloud.id == id; });
  if (found == state.savedClouds.end()) co_return true;
  const SavedCloud cloud = *found;
  if (inUse(cloud)) co_return false;
  const std::string url = normalizeCloudUrl(cloud.url);
  for (const Book& book : std::vector<Book>(books())) {
    if (!state.transfers_->hasPendingBookTransfer(book.id)) continue;
    const std::optional<Json> record = co_await state.transfers_->readRecord(book.id);
    alive.check();
    // A record that cannot be read may be an upload to this very cloud.
    if (!record) co_return false;
    if (record->value("kind", "") == "upload" && normalizeCloudUrl(record->value("url", "")) == url) co_return false;
  }
  if (inUse(cloud)) co_return false;
  const std::size_t before = state.savedClouds.size();
  std::erase_if(state.savedClouds, [&](const SavedCloud& each) { return each.id == id; });
  if (state.savedClouds.size() == before) co_return true;
  state.markIdsStale();
  state.notifyListeners();
  co_await state.profile().persist(state.appLock().on);
  alive.check();
  co_return true;
}

}  // namespace voma
