// Resuming and cancelling an unfinished transfer from its record.
#include <QDebug>

#include "domain/common/json.h"
#include "domain/common/json_read.h"
#include "domain/vault/book_store.h"
#include "state/state_core.h"
#include "state/catalog/book_opening.h"
#include "state/transfer/book_transfers.h"

namespace voma {
namespace {

// Reads leniently: a missing key or a value that is no array gives an empty set, and items that
// are not text are skipped, so ["a", 3, "b"] gives a and b.
std::set<std::string> textSet(const Json& record, const char* name) {
  std::set<std::string> texts;
  const auto list = record.find(name);
  if (list == record.end() || !list->is_array()) return texts;
  for (const Json& item : *list) {
    if (item.is_string()) texts.insert(item.get<std::string>());
  }
  return texts;
}

// A missing key and a value that is not text both come back as an empty string.
std::string textOf(const Json& record, const char* name) {
  const auto value = record.find(name);
  return value != record.end() && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace

// Returns none on success, else a short word for the failure. It refuses while another transfer
// runs and for a book that is not current. No wait lies between that test and setting resuming_,
// so two calls cannot both get through.
QCoro::Task<std::optional<std::string>> BookTransfers::resumeBookTransfer(std::string bookId) {
  StateCore& core = state_.core;
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  if (resuming_ || transferBookId_) co_return std::string("busy");
  if (host.isLocked() || core.rows().currentBookId != bookId) co_return std::string("locked");
  resuming_ = true;
  hold(true);
  recoveryBookId_.reset();
  core.notifyListeners();
  std::optional<std::string> error;
  try {
    error = co_await resumeBody(bookId);
    alive.check();
    if (error) {
      const bool pendingCurrent = pending_.contains(core.rows().currentBookId);
      // The book may have moved to a fresh id before the error. If the old id is gone from the
      // catalog, the error goes to the current book when that one has a record, else it stays with
      // the old id.
      recoveryBookId_ = core.bookById(bookId) ? bookId : pendingCurrent ? core.rows().currentBookId : bookId;
    }
  } catch (const OwnerGone&) {
    // The state has ended, so the cleanup below, which touches its members, must not run.
    throw;
  } catch (const std::exception& e) {
    alive.check();
    qWarning().noquote() << "voma publish" << QString::fromStdString(bookId) << "resume failed:" << e.what();
    recoveryBookId_ = bookId;
    error = std::string("submit");
  }
  resuming_ = false;
  hold(false);
  core.notifyListeners();
  co_return error;
}

QCoro::Task<std::optional<std::string>> BookTransfers::resumeBody(std::string bookId) {
  StateCore& core = state_.core;
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  if (!core.bookContentsReady(bookId)) {
    co_await state_.opening.openResident(bookId);
    alive.check();
    // Opening may end without the contents being ready, so this is tested again before the record
    // is used.
    if (!core.bookContentsReady(bookId)) co_return std::string("locked");
  }
  const std::optional<Json> record = co_await readRecord(bookId);
  alive.check();
  // A finished or cancelled transfer leaves an object without "v", which reads as 0 and stops
  // here.
  if (!record || !record->is_object() || record->value("v", 0) != 1) co_return std::string("locked");
  const std::set<std::string> discard = textSet(*record, "discard");
  const std::string kind = textOf(*record, "kind");
  if (kind == "upload") {
    const Book* book = core.bookById(bookId);
    if (!book) throw std::runtime_error("the book of an upload is gone");
    // The book is already a settled cloud book, so the upload was complete and only its record is
    // left to close.
    if (book->mode != BookMode::local && !book->cloudInitializing) {
      co_await finishTransfer(bookId);
      co_return std::nullopt;
    }
    // The book had turned into a cloud book, but the mark that its records and files were queued
    // was not reached, so they are queued now.
    if (book->cloudInitializing && !record->value("filesQueued", false)) {
      co_await queueWholeBookOnce(bookId);
      alive.check();
    }
    const PublishResult result = co_await publishLocalBook(bookId, discard, textOf(*record, "token"),
                                                           textOf(*record, "url"), textOf(*record, "pin"));
    co_return result.error;
  }
  const auto source = record->find("source");
  if (kind == "leave" && source != record->end() && source->is_object()) {
    // A source with this same id means no local copy was committed under a new id, so the whole
    // leave runs again. A different id means the copy exists and only the old book's release and
    // cleanup remain.
    if (textOf(*source, "id") == bookId) {
      co_return co_await leaveCloudKeepLocal(bookId, record->value("abandon", false), discard);
    }
    co_return co_await resumeCommittedLeave(bookId, *record);
  }
  co_return std::string("submit");
}

// The local copy was committed under this new id before the crash: the server
// may not have heard of it yet.
QCoro::Task<std::optional<std::string>> BookTransfers::resumeCommittedLeave(std::string bookId, Json record) {
  StateCore& core = state_.core;
  TransferHost& host = state_.host;
  const LifeWatch alive = host.stateWatch();
  transferBookId_ = bookId;
  leaving_ = true;
  hold(true);
  struct Wind {
    BookTransfers& self;
    LifeWatch alive;
    // Resets the marks on every way out, early returns and exceptions included, since a leaving_
    // left set would hold back every book's sync. It does nothing once the state is gone.
    ~Wind() {
      if (!alive.alive()) return;
      self.leaving_ = false;
      self.transferBookId_.reset();
      self.hold(false);
    }
  } wind{*this, alive};
  const Book source = Book::fromJson(record["source"]);
  const Book* book = core.bookById(bookId);
  const bool abandon = record.value("abandon", false);
  const auto lastDevice = record.find("lastDevice");
  const auto successor = record.find("successor");
  if (!book || book->mode != BookMode::local) co_return std::string("rekey");
  // Abandoning never asks the server, so only the other case needs the recorded choice.
  if (!abandon && (lastDevice == record.end() || !lastDevice->is_boolean() || successor == record.end() ||
                   !successor->is_string())) {
    co_return std::string("rekey");
  }
  if (!abandon) {
    const std::optional<std::string> word =
        co_await releaseOnServer(source, lastDevice->get<bool>(), successor->get<std::string>());
    alive.check();
    // No word means released, and these three words count as nothing left to release. Another one,
    // say "http_500", is returned with the record kept, so a later resume can try again.
    const bool gone = !word || *word == "missing" || *word == "forbidden" || *word == "http_404";
    if (!gone) co_return word;
  }
  co_await clearCloudMemory(source.id);
  alive.check();
  // The old book's stored data goes only when the catalog no longer lists it.
  if (!core.bookById(source.id) && host.store()) {
    co_await host.store()->deleteBook(source.id);
    alive.check();
  }
  // Closing the record comes last: an interruption before this point leaves it in place, and the
  // steps above run again.
  co_await finishTransfer(bookId);
  co_return std::nullopt;
}

QCoro::Task<> BookTransfers::cancelBookTransfer(std::string bookId) {
  const LifeWatch alive = state_.host.stateWatch();
  if (transferBookId_ || resuming_) co_return;
  const std::optional<Json> record = co_await readRecord(bookId);
  alive.check();
  if (record && record->is_object()) {
    const auto source = record->find("source");
    // A leave already committed under a new id cannot be cancelled, as its record still names the
    // old book to release and clear away.
    if (source != record->end() && source->is_object() && textOf(*source, "id") != bookId) co_return;
  }
  co_await finishTransfer(bookId);
  alive.check();
  state_.core.notifyListeners();
}

}  // namespace voma
