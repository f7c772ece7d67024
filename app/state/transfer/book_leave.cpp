// Leaving a cloud while keeping the book: the local copy is committed under a
// fresh id first, and only then is the server told; a refusal there rolls the
// local commit back, so the book is never lost on both sides.
#include <QDebug>

#include "domain/common/json.h"
#include "state/cloud_sync.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/transfer/attachment_checks.h"
#include "state/transfer/transfer_progress.h"
#include "state/members/book_members.h"
#include "state/transfer/book_rekey.h"
#include "state/transfer/book_transfers.h"
#include "state/transfer/transfer_record.h"

namespace voma {
namespace {

// An unusable server address reads as an unreachable server.
std::string cloudReach(const std::string& word) { return word == "missing_server" ? std::string("connect") : word; }

}  // namespace

// Turns a cloud book into a local one and answers with nothing on success or with one word for the
// reason. This method tests the preconditions, claims the single transfer slot and stores a
// record; leaveBody() then gathers the files and rekeys the book, and releaseOnServer() is called
// from the hook that the rekey runs after its local commit. The transfer is finished only when no
// error came back, while the slot, the stage and the hold are released after handled failures too.
QCoro::Task<std::optional<std::string>> BookTransfers::leaveCloudKeepLocal(std::string bookId, bool abandonCloud,
                                                                            std::set<std::string> discard) {
  StateCore& core = state_.core;
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  if (transferBookId_) co_return std::string("busy");
  const Book* book = core.bookById(bookId);
  if (!book) co_return std::string("missing");
  // A book that is local already counts as left, so a repeated call succeeds.
  if (book->mode == BookMode::local) co_return std::nullopt;
  if (!state_.members.isOwnerOf(bookId)) co_return std::string("forbidden");
  if (host.isLocked() || !core.bookContentsReady(bookId)) co_return std::string("locked");

  // No wait stands between the busy test and this claim, so two calls cannot both pass. The
  // refusals above return before anything is claimed and need no cleanup.
  transferBookId_ = bookId;
  leaving_ = true;
  hold(true);
  std::optional<std::string> error;
  try {
    co_await host.flushWrites().settled();
    alive.check();
    // The book may have left the device while its writes were flushed.
    if (const Book* still = core.bookById(bookId)) {
      co_await saveRecord(bookId, leaveRecord(*still, abandonCloud, discard));
      alive.check();
      co_await step("recorded");
      error = co_await leaveBody(bookId, abandonCloud, discard);
      alive.check();
    } else {
      error = std::string("missing");
    }
    // After a successful rekey the old id finds no book, and the transfer slot holds the new one.
    // If "old" became "new", the lookup of "old" fails and "new" is finished.
    const std::string finalId = core.bookById(bookId) ? bookId : transferBookId_.value_or(bookId);
    if (!error) {
      co_await finishTransfer(finalId);
      alive.check();
    }
  } catch (const OwnerGone&) {
    // With the owner gone, the cleanup below would touch members that no longer exist.
    throw;
  } catch (const std::exception& e) {
    alive.check();
    qWarning().noquote() << "voma publish" << QString::fromStdString(bookId) << "leave failed:" << e.what();
    // A book being removed from the device meanwhile fails what touches it after;
    // that is the removal, not a failed move (a move under way renamed the transfer).
    const bool removed = !host.bookStays(bookId) && transferBookId_ == bookId;
    error = std::string(removed ? "missing" : "rekey");
  }
  // Listeners are told last, so what they read is already the state after the transfer.
  leaving_ = false;
  transferBookId_.reset();
  host.transferProgress().noteBookWork(std::nullopt);
  hold(false);
  core.notifyListeners();
  co_return error;
}

QCoro::Task<std::optional<std::string>> BookTransfers::leaveBody(std::string bookId, bool abandon,
                                                                 std::set<std::string> discard) {
  StateCore& core = state_.core;
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  // The caller's tests are repeated because the book may have changed while writes were flushed
  // and the record was stored.
  const Book* found = core.bookById(bookId);
  if (!found) co_return std::string("missing");
  if (found->mode == BookMode::local) co_return std::nullopt;
  if (!state_.members.isOwnerOf(bookId)) co_return std::string("forbidden");
  if (!core.bookContentsReady(bookId)) co_return std::string("locked");
  const std::optional<Bytes> key = co_await host.bookKey(bookId);
  alive.check();
  if (!key) co_return std::string("locked");
  co_await core.sync().settleRound(bookId);
  alive.check();
  // Looked up again, since the earlier pointer may dangle after a wait. The copy taken below keeps
  // the old id, under which the server knows the book.
  const Book* settled = core.bookById(bookId);
  if (!settled) co_return std::string("missing");
  const Book source = *settled;

  RekeyOptions options;
  options.leaveCloud = true;
  // The hook leaves the server's refusal here because the rekey itself reports no reason. A word
  // from an earlier attempt must not be taken for this one's.
  leaveError_.reset();
  if (!abandon) {
    // The files are brought onto the device before the server lets go of the book, as a deleted
    // copy could not supply them later.
    const std::optional<std::string> cached = co_await host.attachmentChecks().cacheAll(bookId);
    alive.check();
    if (cached) co_return cached;
    const bool lastDevice = state_.members.ownerDevicesOf(bookId).empty();
    // An empty string means that no successor is needed; std::nullopt from the lookup below means
    // that none could be determined.
    std::optional<std::string> successor = std::string();
    if (!lastDevice) {
      const std::shared_ptr<CloudSync> cloud = host.sharedCloud();
      successor = co_await cloud->successorCloudId(source);
      alive.check();
      if (!successor) co_return std::string("connect");
    }
    co_await patchRecord(bookId, leaveChoice(lastDevice, *successor));
    alive.check();
    // Runs once the book is committed under newId. The record is patched under that id first, and
    // returning false tells the rekey that the server refused.
    options.afterLocalCommit = [this, source, lastDevice, successor = *successor](std::string newId) -> QCoro::Task<bool> {
      const LifeWatch owner = state_.host.stateWatch();
      co_await patchRecord(newId, preparedMark());
      owner.check();
      co_await step("prepared");
      leaveError_ = co_await releaseOnServer(source, lastDevice, successor);
      owner.check();
      co_return !leaveError_;
    };
  } else {
    // When the cloud is abandoned no hook is set, so the server is not told. Files the device
    // lacks are given up only if the caller listed each of them: with a and b missing and only a
    // in discard, the answer is "attachment_missing".
    const BookAttachmentGaps gaps = co_await host.attachmentChecks().missing(bookId);
    alive.check();
    if (!gaps.checked) co_return std::string("locked");
    for (const std::string& id : gaps.ids()) {
      if (!discard.contains(id)) co_return std::string("attachment_missing");
      options.removeAttachmentIds.insert(id);
    }
  }
  const std::optional<std::string> fresh = co_await host.rekeys().rekeyLoadedBook(bookId, options);
  alive.check();
  // A server refusal keeps its own word; any other failed rekey reads as "rekey".
  if (!fresh) co_return leaveError_ ? leaveError_ : std::string("rekey");
  co_await clearCloudMemory(bookId);
  alive.check();
  co_return std::nullopt;
}

// The server hears of it: deleted when no other owner device remains, else
// handed to the successor.
QCoro::Task<std::optional<std::string>> BookTransfers::releaseOnServer(Book source, bool lastDevice,
                                                                        std::string successor) {
  const LifeWatch alive = state_.host.stateWatch();
  const std::shared_ptr<CloudSync> cloud = state_.host.sharedCloud();
  CloudWord word;
  if (lastDevice) {
    word = co_await cloud->deleteRemote(source);
  } else {
    word = co_await cloud->leaveBook(source, successor);
  }
  alive.check();
  // An empty word means that the server agreed.
  if (!word) co_return std::nullopt;
  co_return cloudReach(*word);
}

}  // namespace voma
