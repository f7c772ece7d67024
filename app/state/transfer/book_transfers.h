#pragma once
// Moving whole books between this device and a cloud: publishing a local book to
// a cloud (an "upload" transfer, which also moves a cloud book to another cloud)
// and leaving a cloud while keeping the book here (a "leave" transfer). Each
// writes a transfer record into the vault (kind "local_transfer", id "active")
// before it starts and patches it after every step that must not run twice, so
// that a transfer cut short by a failure, a crash or a closed window is resumed
// from where it stood; the record goes only when the transfer finishes or is
// cancelled. One transfer runs at a time; the screen is kept awake meanwhile.
//
// Answers are code words (none for success): "busy", "missing", "forbidden",
// "locked", "attachment_missing", "rekey", "exists", "submit", "connect", or the
// server's own word.
#include <QCoro/QCoroTask>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/common/json_fwd.h"
#include "domain/crypto/book_crypto.h"
#include "domain/records/book.h"
#include "domain/sync/sync_report.h"
#include "state/pending.h"
#include "state/transfer/transfer_host.h"

namespace voma {

struct PublishResult {
  std::string bookId;  // the book's id when the call ended; re-keys may have changed it
  std::optional<std::string> error;
};

class BookTransfers {
 public:
  explicit BookTransfers(TransferState state) : state_(state) {}

  // --- what the pages call ---------------------------------------------------
  QCoro::Task<PublishResult> publishLocalBook(std::string bookId, std::set<std::string> discard, std::string token,
                                              std::string url, std::string pin);
  QCoro::Task<std::optional<std::string>> leaveCloudKeepLocal(std::string bookId, bool abandonCloud = false,
                                                              std::set<std::string> discardAttachmentIds = {});
  // Only for the current book.
  QCoro::Task<std::optional<std::string>> resumeBookTransfer(std::string bookId);
  // Drops an unfinished transfer's record, unless it is a leave that already
  // committed this book's new local copy.
  QCoro::Task<> cancelBookTransfer(std::string bookId);
  bool hasPendingBookTransfer(const std::string& bookId) const { return pending_.contains(bookId); }
  // A resumed transfer of the current book ended with an error.
  bool hasBookTransferRecoveryError() const;
  void dismissBookTransferRecoveryError();
  const std::optional<std::string>& runningBookId() const { return transferBookId_; }
  bool resuming() const { return resuming_; }
  bool leaving() const { return leaving_; }

  // Keeps the screen awake while a transfer runs; without one, nothing is held.
  using ScreenWakeHold = std::function<void(bool on)>;
  void setScreenWakeHold(ScreenWakeHold hold) { wake_ = std::move(hold); }
  // Tests stop here after each recorded step, as a crash would.
  using StepGate = std::function<QCoro::Task<>(std::string step)>;
  void setStepGate(StepGate gate) { gate_ = std::move(gate); }

  // --- what the rest of the state asks ---------------------------------------
  // Fills the index of books with a record; until then every round is "busy".
  QCoro::Task<> loadIndex();
  bool indexLoaded() const { return indexLoaded_; }
  // Ordinary rounds answer "busy" for the book.
  bool forbidsSync(const std::string& bookId) const;
  // The book left the device: its record went with its rows, so no transfer of it
  // waits any more.
  void forgetBook(const std::string& bookId);
  // Entering the book resumes its transfer instead of syncing it; true when the
  // transfer takes precedence.
  bool takesOver(const std::string& bookId);
  // The transfer record, or none (no record, no key, vault closed).
  QCoro::Task<std::optional<Json>> readRecord(std::string bookId);
  // Merges the keys into an existing record; nothing without one.
  QCoro::Task<> patchRecord(std::string bookId, Json keys);
  // Books whose cloud copy is being replaced or moved: their rounds are "busy".
  void markReplacing(const std::vector<std::string>& bookIds, bool on);

  // --- what the re-key asks ----------------------------------------------------
  void retargetBook(const std::string& oldId, const std::string& newId);
  void markLeftCloud(const std::string& bookId);
  // After a re-key of a cloud book: the old id's cloud bookkeeping and sync state
  // go, and the whole book waits under the new id.
  QCoro::Task<> carryCloudWork(std::string oldId, std::string newId);
  // After a clean round with nothing left to send the book is wholly on its
  // server: it is no longer being put there.
  QCoro::Task<> settleInitializing(std::string bookId, SyncReport report);

 private:
  QCoro::Task<> saveRecord(std::string bookId, Json record);
  QCoro::Task<> finishTransfer(std::string bookId);
  QCoro::Task<> step(std::string name);
  void hold(bool on);

  // `firstUpload`: the book was not yet on its cloud when the publish began.
  QCoro::Task<PublishResult> publishBody(std::string bookId, bool firstUpload, std::set<std::string> discard,
                                         std::string token, std::string url, std::string pin);
  QCoro::Task<PublishResult> reserveAndSwitch(std::string bookId, std::string token, std::string url, std::string pin);
  QCoro::Task<SyncReport> replaceCloudFromLocal(std::string bookId);
  QCoro::Task<SyncReport> chainCloudSwitch(std::string bookId);
  QCoro::Task<> registerOwnerBuckets(std::string bookId);
  QCoro::Task<SyncReport> uploadRounds(std::string bookId, bool pullFirst);
  std::optional<std::string> uploadOutcome(const std::string& bookId, const SyncReport& report);

  QCoro::Task<std::optional<std::string>> leaveBody(std::string bookId, bool abandon, std::set<std::string> discard);
  QCoro::Task<std::optional<std::string>> releaseOnServer(Book source, bool lastDevice, std::string successor);
  QCoro::Task<std::optional<std::string>> resumeBody(std::string bookId);
  QCoro::Task<std::optional<std::string>> resumeCommittedLeave(std::string bookId, Json record);

  void queueWholeBook(const std::string& bookId);
  // Queues the whole book, stores the outbox and marks the record "filesQueued",
  // so that a resumed transfer queues nothing twice.
  QCoro::Task<> queueWholeBookOnce(std::string bookId);
  QCoro::Task<std::optional<Bytes>> heldKey(std::string bookId);
  QCoro::Task<> clearCloudMemory(std::string bookId);

  TransferState state_;
  std::set<std::string> pending_;
  bool indexLoaded_ = false;
  std::optional<std::string> transferBookId_;
  bool leaving_ = false;
  bool resuming_ = false;
  std::optional<std::string> recoveryBookId_;
  std::set<std::string> replacingCloud_;
  std::map<std::string, Pending> cloudSwitch_;
  std::optional<std::string> leaveError_;
  ScreenWakeHold wake_;
  StepGate gate_;
};

}  // namespace voma
