// What the subsystems reach of the core that no screen calls: the steps that
// follow a change of a book's set-up, its ledger writes, and how the books held
// here are taken in and let go.
#include "state/state_hosts.h"

#include "state/catalog/book_catalog.h"
#include "state/catalog/book_opening.h"
#include "state/docs/doc_desk.h"
#include "state/ledger/book_ledger.h"
#include "state/profile/app_profile.h"

namespace voma {

// An id that is not held does not fail: the answer is then the currency of s_.book(), and the
// caller cannot tell the two cases apart.
std::string StateHosts::baseCurrencyOf(const std::string& bookId) const {
  const Book* found = s_.bookById(bookId);
  return found ? found->baseCurrency : s_.book().baseCurrency;
}

SelfProfile StateHosts::selfProfile() const { return s_.profile_->self(); }

std::optional<BookDoc> StateHosts::submitDoc(const DocSubmission& submission) { return s_.docDesk_->submitDoc(submission); }

// Builds one record and passes it on as a list of one. The bool that keepOps gives back is
// dropped, so a caller that needs the outcome calls keepOps itself.
void StateHosts::keepRecord(const std::string& bookId, const std::string& action, const std::string& scope,
                            const OpFields& fields) {
  s_.keepOps(bookId, {s_.op(action, scope, fields)});
}

// ---- writes that follow a change -----------------------------------------------

void StateHosts::configChanged(const std::string& bookId, const std::vector<std::string>& keys,
                               BookWriteOptions writes) {
  // Listeners hear of the change without waiting for the write, which is only handed to
  // trackWrite.
  s_.notifyListeners();
  s_.trackWrite(s_.persistBook(bookId, writes));
  // With no keys the book is still written and pushed, but nothing new is queued.
  if (!keys.empty()) s_.sync_->enqueue(bookId, keys);
  s_.sync_->pushCloud(bookId);
}

// The id is taken by value because a reference could dangle once the coroutine has suspended.
QCoro::Task<> StateHosts::persistLedgerOf(std::string bookId) {
  const LifeWatch alive = s_.lifetime_.watch();
  if (bookId == s_.currentBookId) {
    co_await s_.persistLedger();
    alive.check();
    co_return;
  }
  // For a book that is not the current one, its own write must finish before "acl" is queued and a
  // push asked for; the catalog follows last.
  co_await s_.persistBook(bookId);
  alive.check();
  s_.sync_->enqueue(bookId, {"acl"});
  s_.sync_->pushCloudSoon(bookId);
  co_await s_.persistCatalog();
}

void StateHosts::persistLedgerSoon() {
  // The task captures the state and not this object, so it does not depend on the StateHosts that
  // started it.
  AppState& state = s_;
  s_.trackWrite(s_.startTask_([&state](LifeWatch) { return state.persistLedger(); }));
}

void StateHosts::accountDeleted(const std::string& bookId, const std::string& accountId) {
  // The account goes first, so that the listeners, the write and the bookAccounts list below are
  // served after the removal.
  s_.dropAccountEverywhere_(bookId, accountId);
  s_.notifyListeners();
  s_.trackWrite(s_.persistBook(bookId, {.writeDocs = false}));
  // For account "a7" the key "account:a7" leaves the queue. The outbox is persisted only after the
  // queue has been changed in full.
  s_.sync_->dequeue(bookId, {"account:" + accountId});
  s_.sync_->dropGoneAccountKeys(bookId, s_.bookAccounts(bookId));
  s_.sync_->enqueue(bookId, {"header", "acl"});
  s_.trackWrite(s_.persistOutbox_());
  s_.sync_->pushCloud(bookId);
}

void StateHosts::writeStoredConfig(const std::string& bookId, const Bytes& key, const Json& config) {
  // A book without a counter starts at 0 and so passes 1; a counter of 4 passes 5. What the store
  // returns then replaces the counter, so the map follows the store.
  const std::int64_t rev = ++s_.revConfig_[bookId];
  s_.revConfig_[bookId] = s_.store_->writeConfigPayload(key, bookId, config, rev);
}

std::optional<Pending> StateHosts::lastConfigWrite(const std::string& bookId) const {
  // A book with no entry here gives nullopt, which tells the caller there is no earlier write to
  // wait for.
  const auto tail = s_.writes_.lastBookWrites().find(bookId);
  if (tail == s_.writes_.lastBookWrites().end()) return std::nullopt;
  return tail->second;
}

Pending StateHosts::queueSettlement(const std::string& bookId, std::function<QCoro::Task<>()> work) {
  return s_.writes_.settlement(bookId, std::move(work));
}

QCoro::Task<> StateHosts::dropBookPinLocks() {
  // The pins leave memory first, so that the locks are persisted without them.
  s_.pinLocks_.dropPins();
  co_await s_.persistLocks_();
}

// ---- the books held here ---------------------------------------------------------

void StateHosts::holdNewBook(const std::string& bookId) {
  s_.markLoaded_(bookId);
  s_.modeKnown_.insert(bookId);
  s_.releaseOthers_(bookId);
}

void StateHosts::holdOpened(const std::string& bookId) {
  // Unlike holdNewBook, this lets go of no other book.
  s_.loaded_.insert(bookId);
  s_.modeKnown_.insert(bookId);
}

void StateHosts::reopenCurrentBook() {
  if (s_.currentBookId.empty()) return;
  s_.opening_->reopen(s_.currentBookId);
}

void StateHosts::stopOpening(const std::string& bookId) {
  // An opening that runs for another book must not be cleared by this call.
  if (s_.opening_->openingBookId() == bookId) s_.opening_->clear(bookId);
}

void StateHosts::forgetJoin(const std::string& bookId) {
  s_.joinedBooks_.erase(bookId);
  s_.keeperBooks_.erase(bookId);
}

QCoro::Task<> StateHosts::dropCoverBlob(std::string bookId) { return s_.opening_->dropCoverBlob(std::move(bookId)); }

bool StateHosts::anyRemovalPending() const { return s_.catalog_->anyRemovalPending(); }

void StateHosts::adoptTxIds(TxIdScan scan) { s_.idMark_.adoptTxScan(std::move(scan), s_.transactions); }

void StateHosts::adoptTxPlaces(TxPlaces places) { s_.ledger_->adoptPlaces(std::move(places)); }

PerBookMemory StateHosts::perBookMemory() {
  BookPinLocks& locks = s_.pinLocks_;
  // The values are matched to PerBookMemory by position, so the order here may change only
  // together with that type.
  return {s_.keys_.inMemory(),         s_.revConfig_, s_.revLedger_, s_.writes_.lastBookWrites(), s_.loaded_,         s_.modeKnown_,
          s_.joinedBooks_, locks.on,      locks.bio,     locks.graceSec,   locks.destroyOnFail, locks.failCount,
          locks.lockUntil};
}

}  // namespace voma
