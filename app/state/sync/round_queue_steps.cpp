// What a round does with the queue around its push, and what a clean round
// leaves behind: keys that can no longer be sent are dropped, a book face that
// changed goes out with the catalog, access repairs that would change nothing
// on the server are skipped, members get access to the documents just pushed,
// and a clean round records the book's access print and that it reached its cloud.
#include <QDebug>
#include <algorithm>

#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_plain_rules.h"
#include "state/sync/cloud_coordination.h"
#include "state/sync/round_membership.h"

namespace voma {

// Keys of accounts that are gone and of closed documents another device sends.
// Only the keys of those kinds are read out of the queue: a large book's queue
// is tens of thousands of entries' keys, and a round drops unsendable keys twice.
void CloudCoordination::dropUnsendable(const std::string& bookId) {
  const std::vector<std::string> queue = outbox_.queuedOfKinds(bookId, {"account:", "void:", "doc:"});
  bool changed = false;
  if (const std::optional<std::vector<Account>> accounts = host_->liveAccounts(bookId)) {
    changed = dropGoneAccountKeysOf(bookId, *accounts, queue);
  }
  std::vector<std::string> foreign;
  for (const std::string& key : queue) {
    if (host_->foreignClosedDoc(bookId, key)) foreign.push_back(key);
  }
  if (!foreign.empty()) {
    dequeue(bookId, foreign);
    changed = true;
  }
  if (changed) host_->persistOutbox();
}

// A device that follows the book's keeper without managing it never sends the
// book's face; what it queued of it goes, unless it edited the catalog itself.
void CloudCoordination::dropJoinedFace(const std::string& bookId) {
  if (host_->pushesCatalog(bookId) || hasCatalogEdits(bookId)) return;
  std::vector<std::string> face;
  for (const std::string& key : outbox_.queueOf(bookId)) {
    if (syncSkipsFaceKey(key, false)) face.push_back(key);
  }
  if (face.empty()) return;
  dequeue(bookId, face);
  host_->persistOutbox();
}

QCoro::Task<> CloudCoordination::adjustBeforePush(std::string bookId, bool pulled) {
  const LifeWatch alive = lifetime_.watch();
  dropUnsendable(bookId);
  // Reading a whole book's queue takes a good part of a frame, and the push
  // reads it again at once: each read gets a turn of the event loop of its own.
  co_await yieldToEventLoop();
  alive.check();
  if (host_->pushesCatalog(bookId)) {
    enqueuePendingFace(bookId);
    // Only rounds that pulled settle the owner's devices with the server's list:
    // a push-only round follows every local edit and would ask for it each time.
    RoundMembership* membership = host_->membership();
    if (membership && pulled) {
      co_await membership->afterPull(bookId);
      alive.check();
    }
  }
  dropSettledRepairs(bookId);
}

// A renamed book (or one with a new base currency) whose face the server has
// not taken yet sends its catalog again.
void CloudCoordination::enqueuePendingFace(const std::string& bookId) {
  const std::optional<Book> book = host_->bookRecord(bookId);
  if (!book || outbox_.facePushedOf(bookId) == book->name) return;
  const std::optional<std::set<std::string>> edits = outbox_.catalogEditsOf(bookId);
  if (!edits || (!edits->contains("catalog/book/name") && !edits->contains("catalog/book/baseCurrency"))) return;
  enqueueKeys(bookId, {"catalog"});
}

void CloudCoordination::dropSettledRepairs(const std::string& bookId) {
  if (!host_->pushesCatalog(bookId)) return;
  const std::optional<std::string> print = host_->accessPrint(bookId);
  if (!print) return;
  const std::vector<std::string> keys = outbox_.settledRepairs(bookId, *print, clock_->nowMs());
  if (keys.empty()) return;
  qDebug().noquote() << "voma sync" << QString::fromStdString(bookId) << "repair unchanged, skip acl push";
  dequeue(bookId, keys);
  host_->persistOutbox();
}

// Documents just pushed are visible to their members only once each member
// device's access names them; a refusal queues the access again as a repair.
// Only after a push whose uploads all went through (`uploaded`).
QCoro::Task<std::optional<std::string>> CloudCoordination::refreshAccessAfterDocs(std::string bookId, bool pushedDocs,
                                                                                 bool uploaded) {
  RoundMembership* membership = host_->membership();
  if (!uploaded || !membership || !pushedDocs || !host_->pushesCatalog(bookId)) co_return std::nullopt;
  // Records that could not be opened yet may hide rights; access waits for them.
  if (!baselines_[bookId].gapBuckets.empty()) co_return std::nullopt;
  host_->noteUploadStage(bookId, BookUploadStage::permissions);
  const LifeWatch alive = lifetime_.watch();
  const std::optional<std::string> refused = co_await membership->refreshMemberKeys(bookId);
  alive.check();
  if (refused) enqueueKeys(bookId, {"acl"}, true);
  co_return refused;
}

// For a book this device joined, these words mean the server no longer has it
// for this device.
bool CloudCoordination::replyRemovesBook(const std::string& bookId, const std::optional<std::string>& word) const {
  if (!word || !joined_.contains(bookId)) return false;
  return *word == "removed" || *word == "not_found" || *word == "missing";
}

void CloudCoordination::noteRemoved(const std::string& bookId) {
  pullBatch_->unprotect(bookId);
  if (RoundMembership* membership = host_->membership()) membership->bookGone(bookId);
}

void CloudCoordination::noteCleanRound(const std::string& bookId, bool aclQueued) {
  if (aclQueued && host_->pushesCatalog(bookId) && !outbox_.isQueued(bookId, "acl")) {
    if (const std::optional<std::string> print = host_->accessPrint(bookId)) {
      outbox_.setAccessPrint(bookId, AccessPrint{clock_->nowMs(), *print});
      host_->persistOutbox();
    }
  }
  if (reached_.add(bookId)) writeLater(CloudReached::kKey, reached_.text());
}

}  // namespace voma
