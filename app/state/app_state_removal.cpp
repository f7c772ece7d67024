// A book leaving this device: deleted here, left, or found gone by a sync. Every
// way ends in a removed-book notice; only when the user acknowledges it is the
// book wiped, and the operation that removed it returns only then.
#include <QDebug>
#include <algorithm>
#include <exception>

#include "domain/access/self_member.h"
#include "domain/vault/book_cover.h"
#include "domain/pairing/member_device.h"
#include "domain/common/state_error.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/transfer/book_transfers.h"

namespace voma {
namespace {

// An engaged word names an outcome. deleteBookHere answers success with an empty CloudWord, while
// leaveThisDevice_ answers it with "left", so callers cannot read both results the same way.
CloudWord word(const char* text) { return std::string(text); }

// The server's "missing_server" asks for the same as no connection at all.
CloudWord cloudReach(const std::string& text) { return text == "missing_server" ? word("connect") : CloudWord(text); }

// The pointer must hold an exception, since rethrowing a null one is undefined; both callers test
// it first. Rethrowing is how the message is reached, and anything not derived from std::exception
// becomes "unknown error".
std::string errorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// Runs every step of a cleanup, keeping the failures for one report at the end.
class Failures {
 public:
  // The caller's expression makes the awaitable before this body runs, so only what is thrown
  // while awaiting it is caught here. The failure is kept under its label and the step itself ends
  // normally, which lets the caller go on to its next step.
  template <class Awaitable>
  QCoro::Task<> step(const char* what, Awaitable work) {
    std::exception_ptr error;
    try {
      co_await std::move(work);
    } catch (...) {
      error = std::current_exception();
    }
    if (error) texts_.push_back(std::string(what) + ": " + errorText(error));
  }
  void add(const std::string& text) { texts_.push_back(text); }
  bool any() const { return !texts_.empty(); }
  std::string joined() const {
    std::string all;
    // Two failures read as "vault rows: disk full; catalog: timeout".
    for (const std::string& text : texts_) all += (all.empty() ? "" : "; ") + text;
    return all;
  }

 private:
  std::vector<std::string> texts_;
};

}  // namespace

// ---- notices -------------------------------------------------------------------

bool AppState::removalPendingFor(const std::string& bookId) const {
  return std::any_of(removedBooks_.begin(), removedBooks_.end(),
                     [&](const RemovedBookNotice& each) { return each.bookId == bookId; });
}

// Notices are appended at the back and shown from the front, so the user meets them one at a time,
// oldest first.
std::optional<RemovedBookNotice> AppState::pendingRemovedBook() const {
  if (removedBooks_.empty()) return std::nullopt;
  return removedBooks_.front();
}

// The name is copied into the notice because the row is gone once the wipe has run. A second
// report for the same book is dropped, so the first kind stands, and a book without a row gets no
// notice.
void AppState::reportRemovedBook(const std::string& bookId, BookFeedbackKind kind) {
  const Book* row = bookById(bookId);
  if (!row) return;
  if (removalPendingFor(bookId)) return;
  removedBooks_.push_back(RemovedBookNotice{bookId, kind, row->name});
  if (openingBookId_ == bookId) clearOpening_(bookId);
  notifyListeners();
}

// The waiter is registered before the notice goes out: listeners may acknowledge at once, and an
// acknowledgement that found no waiter would leave this coroutine waiting. It is copied because
// the acknowledgement erases the map entry. A second removal of the same book finds the same entry
// and is released together with the first.
QCoro::Task<> AppState::finishBookRemoval_(std::string bookId, BookFeedbackKind kind) {
  if (!bookById(bookId)) co_return;
  const Completer waiter = removalWaiters_[bookId];
  reportRemovedBook(bookId, kind);
  co_await waiter;
}

// The notice stays listed while the wipe is suspended, so it cannot tell a second acknowledgement
// apart; wipingBooks_ does, and the second call returns without waiting for the first.
QCoro::Task<> AppState::acknowledgeRemovedBook(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  if (!removalPendingFor(bookId) || wipingBooks_.contains(bookId)) co_return;
  wipingBooks_.insert(bookId);
  std::exception_ptr failure;
  try {
    co_await wipeRemovedBook_(bookId);
    alive.check();
  } catch (...) {
    // The wipe may fail after a suspension, so the watch is asked here too before any member is
    // touched again.
    alive.check();
    failure = std::current_exception();
  }
  // From here on a failed wipe takes the same path as a complete one: mark, notice and waiter all
  // go. The operation that removed the book therefore returns normally, and the failure reaches
  // the log, the writeFailed signal and whoever awaits the acknowledgement.
  wipingBooks_.erase(bookId);
  std::erase_if(removedBooks_, [&](const RemovedBookNotice& each) { return each.bookId == bookId; });
  if (const auto waiting = removalWaiters_.find(bookId); waiting != removalWaiters_.end()) {
    // Taken out of the map before completing, since completing may resume the waiting coroutine,
    // which could change the map under the iterator.
    Completer waiter = waiting->second;
    removalWaiters_.erase(waiting);
    waiter.complete();
  }
  notifyListeners();
  if (failure) {
    const QString text = QString::fromStdString(errorText(failure));
    qWarning().noquote() << "voma book removal:" << text;
    emit writeFailed(QStringLiteral("book removal"), text);
    std::rethrow_exception(failure);
  }
}

// ---- deleting and leaving --------------------------------------------------------

// Whether this device's member owns the book: from memory for a loaded book,
// else from its stored configuration; none when that cannot be read.
QCoro::Task<std::optional<bool>> AppState::ownsStoredBook_(std::string bookId) {
  // An empty result means the question could not be answered: no store, no key, or a payload that
  // failed to read or parse. Both callers turn it into "locked", which keeps "not the owner" a
  // separate answer.
  const LifeWatch alive = lifetime_.watch();
  if (loaded_.contains(bookId)) co_return members_->isOwnerOf(bookId);
  if (!store_) co_return std::nullopt;
  std::optional<Bytes> key;
  try {
    key = co_await ensureBmk_(bookId);
    alive.check();
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  if (!key) co_return std::nullopt;
  try {
    const std::optional<Json> stored = store_->readConfigPayload(*key, bookId);
    // With a key but no stored configuration, the members in memory decide, as they do for a
    // loaded book.
    if (!stored) co_return members_->isOwnerOf(bookId);
    BookConfigPayload config = BookConfigPayload::fromJson(*stored);
    // Books made before this device had an identity name its member "p-me".
    if (device.deviceId.starts_with("d")) {
      // Only the parsed copy is changed and nothing is written back. On device "d7" a member
      // "p-me" goes into matchSelf as "d7".
      for (Person& member : config.members) {
        if (member.id == "p-me") member.id = device.deviceId;
      }
    }
    co_return matchSelf(config.members, members_->selfKeys(bookId)).isOwner();
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

// The server is dealt with first and the local removal starts only after it agreed, so a refusal
// leaves the book here untouched. With localOnly, or for a local book, both the ownership question
// and the server are skipped. The result stays pending until the user has acknowledged the notice.
QCoro::Task<CloudWord> AppState::deleteBookHere(std::string bookId, bool localOnly) {
  const LifeWatch alive = lifetime_.watch();
  const auto row = std::find_if(books.rbegin(), books.rend(), [&](const Book& each) { return each.id == bookId; });
  if (row == books.rend()) co_return word("missing");
  // A copy, because the books may change during the suspensions below and leave the iterator
  // dangling.
  const Book book = *row;
  if (!localOnly && book.mode != BookMode::local) {
    const std::optional<bool> owner = co_await ownsStoredBook_(bookId);
    alive.check();
    if (!owner) co_return word("locked");
    if (!*owner) co_return word("forbidden");
    const std::optional<std::string> successor = co_await cloud_->successorCloudId(book);
    alive.check();
    // Three answers are told apart: none at all ends in "connect", an empty id means nobody takes
    // over and the remote book is deleted, and a real id hands the book to that successor while
    // this member leaves.
    if (!successor) co_return word("connect");
    CloudWord failed;
    if (successor->empty()) {
      failed = co_await cloud_->deleteRemote(book);
      alive.check();
    } else {
      failed = co_await cloud_->leaveBook(book, *successor);
      alive.check();
    }
    if (failed) co_return cloudReach(*failed);
  }
  co_await finishBookRemoval_(bookId, BookFeedbackKind::deleted);
  alive.check();
  co_return std::nullopt;
}

// With localOnly neither ownership nor the server is asked, so even an owner can drop the book
// from this device. Otherwise an owner gets "forbidden" and an unreadable configuration gives
// "locked".
QCoro::Task<CloudWord> AppState::leaveJoinedBook(std::string bookId, bool localOnly) {
  const LifeWatch alive = lifetime_.watch();
  const Book* row = bookById(bookId);
  if (!row) co_return word("missing");
  if (row->mode == BookMode::local) co_return word("forbidden");
  const Book book = *row;
  if (localOnly) co_return co_await leaveThisDevice_(book, true);
  // The owner never leaves by accident: ownership is read from the stored
  // configuration when the book is not open.
  const std::optional<bool> owner = co_await ownsStoredBook_(bookId);
  alive.check();
  if (!owner) co_return word("locked");
  if (*owner) co_return word("forbidden");
  co_return co_await leaveThisDevice_(book, false);
}

QCoro::Task<CloudWord> AppState::leaveThisDevice_(Book book, bool skipCloud) {
  const LifeWatch alive = lifetime_.watch();
  // The server is told only when the book has both an address and a TLS pin; lacking either, the
  // device leaves without a word to it.
  const bool reachable = book.mode != BookMode::local && book.serverUrl && !book.serverUrl->empty() && book.tlsPin &&
                         !book.tlsPin->empty();
  if (!skipCloud && looksLikeDeviceId(device.deviceId) && reachable) {
    // Leaving goes on whatever the server answers.
    try {
      co_await cloud_->removeDevice(book, device.deviceId);
      alive.check();
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma book leave: the server was not told:" << e.what();
    }
  }
  co_await finishBookRemoval_(book.id, BookFeedbackKind::left);
  alive.check();
  co_return word("left");
}

// ---- the wipe --------------------------------------------------------------------

QCoro::Task<> AppState::wipeRemovedBook_(std::string bookId) {
  // The first three marks go before anything suspends. A failure to forget the sync state does not
  // stop the local drop; both are gathered into the one error thrown at the end.
  const LifeWatch alive = lifetime_.watch();
  joinedBooks_.erase(bookId);
  keeperBooks_.erase(bookId);
  members_->forgetActor(bookId);
  Failures failures;
  co_await failures.step("sync state", sync_->forgetBook(bookId));
  alive.check();
  removalSerial += 1;
  try {
    co_await dropBookLocal_(bookId);
    alive.check();
  } catch (const std::exception& e) {
    // Added without a label, since the text from dropBookLocal_ already names its steps, as in
    // "vault rows: disk full".
    failures.add(e.what());
  }
  if (failures.any()) throw StateError("Book " + bookId + " was not removed in full: " + failures.joined());
}

// Memory is emptied and the change published first, then the files, rows and key slots follow.
// Each awaited step records its failure instead of ending the run, so a store that fails on the
// rows is still asked to delete the keys.
QCoro::Task<> AppState::dropBookLocal_(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  droppingBooks_.insert(bookId);
  // Takes the mark back on every way out, exceptions included. It refers to a set inside the
  // state, hence the check that the state still lives before erasing.
  struct Dropped {
    std::set<std::string>& dropping;
    std::string bookId;
    LifeWatch alive;
    ~Dropped() {
      if (alive.alive()) dropping.erase(bookId);
    }
  } dropped{droppingBooks_, bookId, alive};
  // Also when the app-lock wipe drops the book: no trace of it stays behind.
  joinedBooks_.erase(bookId);
  keeperBooks_.erase(bookId);
  members_->forgetActor(bookId);
  std::erase(pinOn_, bookId);
  bookBio_.erase(bookId);
  bookGraceSec_.erase(bookId);
  bookDestroyOnFail_.erase(bookId);
  bookFailCount_.erase(bookId);
  bookLockUntil_.erase(bookId);
  revConfig_.erase(bookId);
  revLedger_.erase(bookId);

  Failures failures;
  co_await failures.step("sync bookkeeping", sync_->clearCloudMemory(bookId));
  alive.check();

  std::optional<std::string> cover;
  // Read now because the row is erased a few lines further down, while the cover file is deleted
  // only later.
  if (const auto row = std::find_if(books.rbegin(), books.rend(), [&](const Book& each) { return each.id == bookId; });
      row != books.rend()) {
    cover = row->coverPath;
  }
  purgeBookPlain_(bookId);
  transfers_->forgetBook(bookId);
  std::erase_if(books, [&](const Book& each) { return each.id == bookId; });
  membersByBook_.erase(bookId);
  opRecords_.erase(bookId);
  bookFx_.erase(bookId);
  unreadableRows_.erase(bookId);
  categoryRepairs_.erase(bookId);
  markIdsStale();
  // The screen moves to the first remaining book, or to an empty id when none is left. Only a book
  // that is not loaded needs opening; its id is captured by value, as currentBookId may have
  // changed by the time the task uses it.
  if (currentBookId == bookId) {
    currentBookId = books.empty() ? std::string() : books.front().id;
    if (!currentBookId.empty() && !loaded_.contains(currentBookId)) {
      armOpening_(currentBookId);
      startTask_([this, next = currentBookId](LifeWatch) { return openResident_(next); });
    }
  }
  // The catalog write starts here, without the book, but its outcome is collected as the last
  // step, so publishing does not wait for the disk.
  const Pending catalog = persistCatalog();
  publishNow_();

  if (store_) {
    const std::filesystem::path covers = store_->coversDir();
    if (cover) deleteBookCover(covers, *cover);
    // Both the path the row carried and the one derived from the book id are cleared.
    if (const auto own = bookCoverPath(covers, bookId)) deleteBookCover(covers, own->string());
    // Writes of the book queued before the wipe end first, so none lands after it.
    if (const auto tail = persistTail_.find(bookId); tail != persistTail_.end()) {
      // Copied out before the entry is erased, because the wait outlives the iterator.
      const Pending last = tail->second;
      persistTail_.erase(tail);
      co_await last.settled();
      alive.check();
    }
    // This is one chain rather than one per book, so its tail is waited for whichever book queued
    // it.
    co_await txChain_.tail().settled();
    alive.check();
    co_await failures.step("vault rows", store_->deleteBook(bookId));
    alive.check();
    // The key slots go on their own as well, should the rows' deletion fail.
    co_await failures.step("device key slot", store_->deleteDeviceWrap(bookId));
    alive.check();
    co_await failures.step("app key slot", store_->deleteAppWrap(bookId));
    alive.check();
    co_await failures.step("older PIN entry", store_->deletePinCheck(bookId));
    alive.check();
  }
  // The chains go only after the waits above; erased earlier, a write still running would no
  // longer be found through them.
  bookChains_.erase(bookId);
  settleWrites_.erase(bookId);
  // The actor and lock entries were erased from memory at the top; this step and the next write
  // that state out.
  co_await failures.step("member actors", members_->saveActors());
  alive.check();
  co_await failures.step("book locks", persistLocks_());
  alive.check();
  co_await failures.step("catalog", catalog);
  alive.check();
  if (failures.any()) throw StateError(failures.joined());
}

// The row is rebuilt from a default Book, so whatever is not copied here is reset, the mode
// included. A field added to Book is lost on a purge unless it is added to this list. Beyond a
// mere release, the book's key and mode mark go too.
void AppState::purgeBookPlain_(const std::string& bookId) {
  releaseBookPlain_(bookId);
  bmk_.erase(bookId);
  modeKnown_.erase(bookId);
  for (Book& row : books) {
    if (row.id != bookId) continue;
    Book plain;
    plain.id = row.id;
    plain.name = row.name;
    plain.nameAt = row.nameAt;
    plain.currencyAt = row.currencyAt;
    plain.coverAt = row.coverAt;
    plain.coverPath = row.coverPath;
    plain.coverFileId = row.coverFileId;
    plain.coverWant = row.coverWant;
    row = plain;
  }
}

}  // namespace voma
