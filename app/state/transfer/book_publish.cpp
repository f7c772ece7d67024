// Publishing a book to a cloud: the upload transfer and the cloud switch job that
// replaces the book's cloud copy from the local one.
#include <QDebug>

#include "domain/common/json.h"
#include "domain/common/white_space.h"
#include "domain/pairing/cloud_address.h"
#include "domain/sync/sync_locked.h"
#include "state/cloud_sync.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/transfer/attachment_checks.h"
#include "state/transfer/saved_cloud_rules.h"
#include "state/transfer/transfer_progress.h"
#include "state/catalog/book_catalog.h"
#include "state/members/book_members.h"
#include "state/transfer/book_rekey.h"
#include "state/transfer/book_transfers.h"
#include "state/transfer/transfer_record.h"

namespace voma {
namespace {

// Puts a book on a cloud server, or gives a book already there a new address. publishLocalBook()
// claims the transfer and stores a record, and publishBody() settles missing files and picks the
// path from the book's mode. For a local book reserveAndSwitch() claims an id on the server, and
// chainCloudSwitch() runs replaceCloudFromLocal(), which queues the whole book before
// uploadRounds() sends it. While cloudInitializing is set, publishing again goes on with the
// upload; settleInitializing() clears it after a clean round that left nothing to send.
constexpr int kReserveTries = 5;

// The book lives on the given cloud from now on.
BookUpdate cloudUpdate(const std::string& url, const std::string& pin, const std::string& token) {
  BookUpdate update;
  update.mode = BookMode::private_;
  update.serverUrl = url;
  update.tlsPin = pin;
  update.serverKey = token;
  return update;
}

// Brackets one publishing attempt's upload progress; it ends on every way out.
struct UploadBracket {
  TransferProgress& progress;
  LifeWatch alive;
  bool armed = false;
  void arm(const std::string& bookId) {
    progress.armUpload(bookId);
    armed = true;
  }
  ~UploadBracket() {
    // The progress object belongs to the host, which may be gone by the time a suspended attempt
    // is torn down. An attempt that was not armed must not end an upload it did not begin.
    if (armed && alive.alive()) progress.endUpload();
  }
};

// The saved cloud's name at that address and pin, else the address's host.
std::string cloudLabel(const std::vector<SavedCloud>& clouds, const std::string& url, const std::string& pin) {
  const SavedCloud* saved = cloudByUrl(clouds, url);
  // A saved cloud with the same address but another pin does not lend its name, and a name of
  // blanks alone trims to nothing. Both cases fall back to the host.
  const std::string name = saved && saved->pin == pin ? std::string(trimWhiteSpace(saved->name)) : std::string();
  return name.empty() ? cloudHostLabel(url) : name;
}

}  // namespace

// The result carries the id the book has at the end, which differs from the one passed in after a
// rekey, so callers must go on with result.bookId.
QCoro::Task<PublishResult> BookTransfers::publishLocalBook(std::string bookId, std::set<std::string> discard,
                                                           std::string token, std::string url, std::string pin) {
  StateCore& core = state_.core;
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  if (transferBookId_) co_return PublishResult{bookId, "busy"};
  const Book* book = core.bookById(bookId);
  if (!book) co_return PublishResult{bookId, "missing"};
  if (!state_.members.isOwnerOf(bookId)) co_return PublishResult{bookId, "forbidden"};
  if (host.isLocked() || !core.bookContentsReady(bookId)) co_return PublishResult{bookId, "locked"};

  // Taken before the first wait, because the mode and the flag may change during the transfer. The
  // name is copied for the same reason: the book pointer is not to be used after a wait.
  const bool firstUpload = book->mode == BookMode::local || book->cloudInitializing;
  const std::string nameBefore = book->name;
  transferBookId_ = bookId;
  hold(true);
  PublishResult result{bookId, std::nullopt};
  try {
    co_await host.flushWrites().settled();
    alive.check();
    const std::optional<Json> before = co_await readRecord(bookId);
    alive.check();
    co_await saveRecord(bookId, uploadRecord(before, url, pin, token, discard));
    alive.check();
    co_await step("recorded");
    result = co_await publishBody(bookId, firstUpload, discard, token, url, pin);
    alive.check();
    // A failed attempt does not reach finishTransfer(), and the note of a finished upload is left
    // to first uploads; a mere change of address gives none.
    if (!result.error) {
      co_await finishTransfer(result.bookId);
      alive.check();
      if (firstUpload) {
        const Book* now = core.bookById(result.bookId);
        host.transferProgress().noteUploadDone(now ? now->name : nameBefore, cloudLabel(host.clouds(), url, pin));
      }
    }
  } catch (const OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    alive.check();
    qWarning().noquote() << "voma publish" << QString::fromStdString(bookId) << "failed:" << e.what();
    // When publishBody() throws, its result is lost, so an id changed by a rekey is known only
    // from the transfer slot.
    const std::string known = core.bookById(bookId) ? bookId : transferBookId_.value_or(bookId);
    result = PublishResult{known, "submit"};
  }
  // Both ids are unmarked, since reserveAndSwitch() may have set the mark under a fresh one. A
  // mark left behind would keep the book's rounds answering "busy".
  markReplacing({bookId, result.bookId}, false);
  transferBookId_.reset();
  host.transferProgress().noteBookWork(std::nullopt);
  hold(false);
  core.notifyListeners();
  co_return result;
}

QCoro::Task<PublishResult> BookTransfers::publishBody(std::string bookId, bool firstUpload,
                                                      std::set<std::string> discard, std::string token,
                                                      std::string url, std::string pin) {
  StateCore& core = state_.core;
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  const Book* book = core.bookById(bookId);
  if (!book) co_return PublishResult{bookId, "missing"};
  // A round may be under way for a half-uploaded book. Once it has settled, the book may be gone
  // or fully uploaded, hence the new lookup before the mode is tested.
  if (book->cloudInitializing) {
    co_await core.sync().settleRound(bookId);
    alive.check();
    book = core.bookById(bookId);
    if (!book) co_return PublishResult{bookId, "missing"};
  }
  if (book->mode == BookMode::local || book->cloudInitializing) {
    const bool initializing = book->cloudInitializing;
    const BookAttachmentGaps gaps = co_await host.attachmentChecks().missing(bookId);
    alive.check();
    if (!gaps.checked) co_return PublishResult{bookId, "locked"};
    const std::vector<std::string> missing = gaps.ids();
    // Each missing file must be one the caller agreed to lose, and this is settled before anything
    // is changed.
    for (const std::string& id : missing) {
      if (!discard.contains(id)) co_return PublishResult{bookId, "attachment_missing"};
    }
    if (!missing.empty()) {
      // The links to files that are gone go with a fresh id, so no device ever
      // waits for them; a half-filled cloud copy is left behind.
      RekeyOptions options;
      options.leaveCloud = initializing;
      options.removeAttachmentIds = std::set<std::string>(missing.begin(), missing.end());
      const std::optional<std::string> fresh = co_await host.rekeys().rekeyLoadedBook(bookId, options);
      alive.check();
      if (!fresh) co_return PublishResult{bookId, "rekey"};
      co_await clearCloudMemory(bookId);
      alive.check();
      // From here on the old id names no book, so the steps below must use the fresh one.
      bookId = *fresh;
    }
  }
  book = core.bookById(bookId);
  // Declared unarmed so that a mere change of address, further down, shows no upload.
  UploadBracket upload{host.transferProgress(), alive};
  if (book && book->cloudInitializing) {
    // Goes on with an upload begun earlier: no slot is reserved and the book is not queued again.
    upload.arm(bookId);
    const SyncReport report = co_await uploadRounds(bookId, true);
    alive.check();
    co_return PublishResult{bookId, uploadOutcome(bookId, report)};
  }
  if (book && book->mode != BookMode::local) {
    // A round of the book ran while this publish waited and finished its upload:
    // the book is where this publish was taking it, and nothing of it changes.
    if (firstUpload) co_return PublishResult{bookId, uploadOutcome(bookId, SyncReport{})};
    // Ownership is tested again because the waits since the first test gave it time to change.
    if (!state_.members.isOwnerOf(bookId)) co_return PublishResult{bookId, "forbidden"};
    state_.catalog.updateBook(bookId, cloudUpdate(url, pin, token));
    co_return PublishResult{bookId, std::nullopt};
  }
  upload.arm(bookId);
  co_return co_await reserveAndSwitch(bookId, token, url, pin);
}

// The book takes its place on the server, under a fresh id while its own is taken.
QCoro::Task<PublishResult> BookTransfers::reserveAndSwitch(std::string bookId, std::string token, std::string url,
                                                           std::string pin) {
  StateCore& core = state_.core;
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  // After "exists" on tries 1 to 4 the book gets a fresh id and asks again. On the fifth the word
  // is returned at once, as no further try could use another rekey.
  for (int attempt = 1; attempt <= kReserveTries; ++attempt) {
    const std::shared_ptr<CloudSync> cloud = host.sharedCloud();
    const CloudWord word = co_await cloud->reserveBookSlot(bookId, token, pin, url);
    alive.check();
    if (!word) {
      co_await step("reserved");
      // Its own round answers "busy" until the switch job has queued the book.
      markReplacing({bookId}, true);
      state_.catalog.updateBook(bookId, cloudUpdate(url, pin, token));
      // The book and then the catalog are persisted before the upload starts, so the stored state
      // already names the server when the first data goes out.
      co_await core.persistBook(bookId, {});
      alive.check();
      co_await host.persistCatalog();
      alive.check();
      co_await step("switched");
      const SyncReport report = co_await chainCloudSwitch(bookId);
      alive.check();
      co_return PublishResult{bookId, uploadOutcome(bookId, report)};
    }
    // Only a taken id is worth another try; any other word ends the attempt and is passed on.
    if (*word != "exists") co_return PublishResult{bookId, word};
    if (attempt == kReserveTries) co_return PublishResult{bookId, "exists"};
    const std::optional<std::string> fresh = co_await host.rekeys().rekeyLoadedBook(bookId);
    alive.check();
    if (!fresh) co_return PublishResult{bookId, "rekey"};
    bookId = *fresh;
  }
  co_return PublishResult{bookId, "exists"};
}

// A report without a status is not enough: the book must still exist, be fully initialised and
// have nothing left to send, otherwise the answer is "submit". Called with an empty report, as
// publishBody() does for a book whose upload has already ended, the verdict rests on the book
// alone.
std::optional<std::string> BookTransfers::uploadOutcome(const std::string& bookId, const SyncReport& report) {
  if (report.status) return report.status;
  const Book* book = state_.core.bookById(bookId);
  if (!book || book->cloudInitializing || state_.core.sync().hasOutbound(bookId)) return std::string("submit");
  return std::nullopt;
}

// A round that ended clean with nothing left to send has put the whole book on
// its server: the book is no longer being initialised there.
QCoro::Task<> BookTransfers::settleInitializing(std::string bookId, SyncReport report) {
  if (report.status || report.removed || state_.core.sync().hasOutbound(bookId)) co_return;
  bool changed = false;
  for (Book& book : state_.core.rows().books) {
    if (book.id == bookId && book.cloudInitializing) {
      book.cloudInitializing = false;
      changed = true;
    }
  }
  // With the flag already cleared nothing is stored and nobody is notified, so calling this after
  // each upload costs little.
  if (!changed) co_return;
  const LifeWatch alive = state_.host.stateWatch();
  co_await state_.core.persistBook(bookId, {});
  alive.check();
  state_.core.notifyListeners();
}

// ---- the cloud switch job ------------------------------------------------------

// The first round puts the book on its server with its first buckets; what it
// could not send waits for the owner's other buckets (the catalog's among them),
// which are registered then, and a second round sends it.
QCoro::Task<SyncReport> BookTransfers::uploadRounds(std::string bookId, bool pullFirst) {
  const LifeWatch alive = state_.host.stateWatch();
  SyncReport report = co_await state_.core.sync().roundReport(bookId, true, pullFirst);
  alive.check();
  // A removed book gets no second round, and a first round that left nothing to send needs none.
  // The report returned is that of the last round that ran.
  if (!report.removed && state_.core.sync().hasOutbound(bookId)) {
    co_await registerOwnerBuckets(bookId);
    alive.check();
    report = co_await state_.core.sync().roundReport(bookId, true, false);
    alive.check();
  }
  co_await settleInitializing(bookId, report);
  alive.check();
  co_return report;
}

QCoro::Task<> BookTransfers::registerOwnerBuckets(std::string bookId) {
  const LifeWatch alive = state_.host.stateWatch();
  const Book* book = state_.core.bookById(bookId);
  if (!book) co_return;
  std::vector<std::string> accountIds;
  for (const Account& account : state_.core.rows().accounts) {
    if (account.bookId == bookId) accountIds.push_back(account.id);
  }
  const std::shared_ptr<CloudSync> cloud = state_.host.sharedCloud();
  const CloudWord word = co_await cloud->ensureOwnerBuckets(*book, std::move(accountIds), "admin", state_.members.meOf(bookId).id);
  alive.check();
  // A refusal is only logged, because the second round runs regardless. What still cannot be sent
  // stays outbound, and uploadOutcome() then reports a failure.
  if (word) qDebug().noquote() << "voma publish" << QString::fromStdString(bookId) << "owner buckets:" << QString::fromStdString(*word);
}

// Runs the switch jobs of one book one after another: each new job waits for the one listed in
// cloudSwitch_ and takes its place there. A pending result carries no value, so the report travels
// through a shared slot that the job and its waiter both keep alive.
QCoro::Task<SyncReport> BookTransfers::chainCloudSwitch(std::string bookId) {
  const LifeWatch alive = state_.host.stateWatch();
  const auto previous = cloudSwitch_.find(bookId);
  const Pending before = previous == cloudSwitch_.end() ? Pending::completed() : previous->second;
  auto slot = std::make_shared<SyncReport>();
  const Pending job = Pending::start([this, alive, before, bookId, slot]() -> QCoro::Task<> {
    co_await before.settled();
    alive.check();
    try {
      *slot = co_await replaceCloudFromLocal(bookId);
    } catch (const OwnerGone&) {
      throw;
    } catch (const std::exception& e) {
      qDebug().noquote() << "voma publish" << QString::fromStdString(bookId) << "failed" << e.what();
      // The failure becomes a status in the slot, so the caller receives a report instead of an
      // exception.
      slot->status = std::string("submit");
    }
  });
  cloudSwitch_.insert_or_assign(bookId, job);
  co_await job;
  alive.check();
  // A later call may have listed its own job meanwhile. If job A ends while B is listed and
  // unfinished, the entry stays, so that a third call still waits for B.
  if (const auto last = cloudSwitch_.find(bookId); last != cloudSwitch_.end() && last->second.isDone()) {
    cloudSwitch_.erase(last);
  }
  co_return *slot;
}

QCoro::Task<SyncReport> BookTransfers::replaceCloudFromLocal(std::string bookId) {
  StateCore& core = state_.core;
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  markReplacing({bookId}, true);
  // Takes the mark off on early returns and exceptions too. The members are touched only while the
  // owner lives, and erasing an id that is no longer there does nothing, so the explicit erase
  // further down does no harm.
  struct Unmark {
    BookTransfers& self;
    std::string id;
    LifeWatch alive;
    ~Unmark() {
      if (alive.alive()) self.replacingCloud_.erase(id);
    }
  } unmark{*this, bookId, alive};
  // A round already running is left to end before the book is looked up and its cloud memory
  // cleared.
  co_await core.sync().settleRound(bookId);
  alive.check();
  SyncReport report;
  const Book* book = core.bookById(bookId);
  if (!book || book->mode == BookMode::local) {
    report.status = std::string("missing");
    co_return report;
  }
  if (host.isLocked() || !core.bookContentsReady(bookId)) {
    core.sync().replaceFromLocal(bookId);
    report.status = std::string("locked");
    co_return report;
  }
  const std::optional<Json> record = co_await readRecord(bookId);
  alive.check();
  // After a crash the book's queue was already filled and stored: nothing is queued twice.
  if (!record || !record->value("filesQueued", false)) {
    co_await clearCloudMemory(bookId);
    alive.check();
    for (Book& each : core.rows().books) {
      if (each.id != bookId) continue;
      each.coverFileId.reset();
      each.coverWant.reset();
    }
    co_await queueWholeBookOnce(bookId);
    alive.check();
    co_await step("queued");
  }
  // The mark must go before the upload, or the book's own rounds would be answered "busy". The
  // queue is complete by now, so a round finds the whole book to send.
  unmark.self.replacingCloud_.erase(bookId);
  co_return co_await uploadRounds(bookId, false);
}

}  // namespace voma
