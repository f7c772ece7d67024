/*
 * Carries out what the rules decide. A save marks the books it affects as being replaced, lets
 * their sync rounds settle, switches list and books in one go, redirects unfinished uploads and
 * then persists; a removal first makes sure that neither a book nor an upload uses the cloud. Both
 * are coroutines, and the state can change or end during any wait, so alive.check() follows each
 * co_await and whatever was read before a wait is copied or looked up again.
 */
#include "state/profile/app_lock.h"
#include "state/profile/app_profile.h"
#include "state/transfer/saved_clouds.h"

#include "domain/common/json.h"
#include "domain/pairing/cloud_address.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/transfer/book_transfers.h"
#include "state/transfer/transfer_record.h"

namespace voma {

const std::vector<Book>& SavedClouds::books() const { return state_.core.rows().books; }
const std::vector<SavedCloud>& SavedClouds::savedList() const { return state_.host.clouds(); }

std::vector<Book> SavedClouds::moveNeedsConfirm(const SavedCloudInput& input) const {
  const std::optional<IdentityOnlyMove> move = identityOnlyMove(state_.host.clouds(), input);
  std::vector<Book> named;
  if (!move) return named;
  // The ids come from books() within this same call, with no wait between, so each one can still
  // be looked up.
  for (const std::string& id : cloudBookIds(books(), move->matched.url)) named.push_back(*state_.core.bookById(id));
  return named;
}

QCoro::Task<std::optional<SavedCloud>> SavedClouds::upsert(SavedCloudInput input) {
  StateCore& core = state_.core;
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  std::optional<CloudUpsertPlan> plan =
      planCloudUpsert(host.clouds(), input, [&core] { return core.nextId("cloud"); });
  if (!plan) co_return std::nullopt;
  // Copied now because the plan is moved into moveBooks below, while the caller still gets the
  // entry back.
  const SavedCloud entry = plan->entry;
  // Collected before moveBooks rewrites the addresses; afterwards the books of the old address
  // could no longer be found by it.
  const std::vector<std::string> affected = cloudBookIds(books(), entry.url, plan->matchedUrl);
  BookTransfers& transfers = host.transfers();
  transfers.markReplacing(affected, true);
  std::exception_ptr failure;
  try {
    co_await moveBooks(std::move(*plan), affected);
  } catch (const OwnerGone&) {
    // With the owner gone there are no marks left to clear, so this skips the cleanup below.
    throw;
  } catch (...) {
    // Held back until the marks are cleared; rethrowing here would leave the books marked as being
    // replaced.
    failure = std::current_exception();
  }
  alive.check();
  transfers.markReplacing(affected, false);
  if (failure) std::rethrow_exception(failure);
  core.notifyListeners();
  for (const std::string& id : affected) {
    if (id == core.rows().currentBookId && core.bookContentsReady(id) && host.store()) core.sync().syncIfEntered(id);
  }
  co_return entry;
}

// Both arguments are taken by value, so they live in the coroutine for as long as it is suspended.
QCoro::Task<> SavedClouds::moveBooks(CloudUpsertPlan plan, std::vector<std::string> bookIds) {
  StateCore& core = state_.core;
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  // All rounds settle before the first change. From here to the upload records there is no further
  // wait, so nothing else runs while the list is new and the books still have the old address or
  // pin.
  for (const std::string& id : bookIds) {
    co_await core.sync().settleRound(id);
    alive.check();
  }
  host.clouds() = plan.clouds;
  core.markIdsStale();
  const SavedCloud& entry = plan.entry;
  // Goes through the books as they are after the wait; one that has left in the meantime is simply
  // not met.
  for (Book& book : core.rows().books) {
    if (std::find(bookIds.begin(), bookIds.end(), book.id) == bookIds.end()) continue;
    book.serverUrl = entry.url;
    book.tlsPin = entry.pin;
    if (plan.tokenGiven) book.serverKey = entry.token;
  }
  const Json patch = cloudPatch(entry.url, entry.pin, plan.tokenGiven ? std::optional(entry.token) : std::nullopt);
  for (const std::string& id : bookIds) {
    if (core.bookContentsReady(id)) core.persistBook(id, {});
    core.sync().clearSyncFail(id);
  }
  // An upload that has not reached the server yet belongs to a book that is
  // still local: it follows the cloud too, or its resume would aim at the old pin.
  std::vector<std::string> addresses{entry.url};
  // The record may name the new address already or still the replaced entry's, and either one has
  // to follow.
  if (plan.matchedUrl) addresses.push_back(*plan.matchedUrl);
  // Iterates over a copy, because the book list may change during the waits and invalidate a
  // running iterator.
  for (const Book& book : std::vector<Book>(books())) {
    if (!host.transfers().hasPendingBookTransfer(book.id)) continue;
    const std::optional<Json> record = co_await host.transfers().readRecord(book.id);
    alive.check();
    if (!record || record->value("kind", "") != "upload") continue;
    const std::string target = normalizeCloudUrl(record->value("url", ""));
    if (std::find(addresses.begin(), addresses.end(), target) == addresses.end()) continue;
    co_await host.transfers().patchRecord(book.id, patch);
    alive.check();
  }
  co_await host.persistCatalog();
  alive.check();
  co_await state_.profile.persist(state_.appLock.on);
  alive.check();
}

QCoro::Task<bool> SavedClouds::remove(std::string id) {
  StateCore& core = state_.core;
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  const auto found = std::find_if(host.clouds().begin(), host.clouds().end(),
                                  [&](const SavedCloud& cloud) { return cloud.id == id; });
  // An entry that is already gone counts as removed.
  if (found == host.clouds().end()) co_return true;
  // A copy, since the iterator may not survive the waits below.
  const SavedCloud cloud = *found;
  if (inUse(cloud)) co_return false;
  const std::string url = normalizeCloudUrl(cloud.url);
  for (const Book& book : std::vector<Book>(books())) {
    if (!host.transfers().hasPendingBookTransfer(book.id)) continue;
    const std::optional<Json> record = co_await host.transfers().readRecord(book.id);
    alive.check();
    // A record that cannot be read may be an upload to this very cloud.
    if (!record) co_return false;
    if (record->value("kind", "") == "upload" && normalizeCloudUrl(record->value("url", "")) == url) co_return false;
  }
  // Asked a second time because a book may have started to use the cloud while the records were
  // read.
  if (inUse(cloud)) co_return false;
  const std::size_t before = host.clouds().size();
  std::erase_if(host.clouds(), [&](const SavedCloud& each) { return each.id == id; });
  // Another removal got there first during the waits, so there is nothing left to announce or
  // persist.
  if (host.clouds().size() == before) co_return true;
  core.markIdsStale();
  core.notifyListeners();
  co_await state_.profile.persist(state_.appLock.on);
  alive.check();
  co_return true;
}

}  // namespace voma
