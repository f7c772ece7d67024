// A book leaving this device: the removed-book notices, deleting and leaving, and
// the wipe once the user acknowledged the notice.
#include <QDebug>
#include <algorithm>
#include <exception>

#include "domain/access/self_member.h"
#include "domain/vault/book_cover.h"
#include "domain/pairing/member_device.h"
#include "domain/common/state_error.h"
#include "domain/vault/book_payloads.h"
#include "domain/vault/book_store.h"
#include "state/cleanup_failures.h"
#include "state/catalog/book_catalog.h"
#include "state/members/book_members.h"
#include "state/sync_coordination.h"

namespace voma {
namespace {

CloudWord word(const char* text) { return std::string(text); }

// The server's "missing_server" asks for the same as no connection at all.
CloudWord cloudReach(const std::string& text) { return text == "missing_server" ? word("connect") : CloudWord(text); }

// The member that holds this device among its bound devices: the first one that
// is this device or holds it, and only when it holds it.
std::optional<std::string> memberHolding(const std::vector<Person>& members, const std::string& deviceId) {
  const auto first = std::find_if(members.begin(), members.end(), [&](const Person& each) {
    return each.id == deviceId || each.ownsDevice(deviceId);
  });
  if (first == members.end() || !first->ownsDevice(deviceId)) return std::nullopt;
  return first->id;
}

}  // namespace

// ---- notices -------------------------------------------------------------------

bool BookCatalog::removalPendingFor(const std::string& bookId) const {
  return std::any_of(removedBooks_.begin(), removedBooks_.end(),
                     [&](const RemovedBookNotice& each) { return each.bookId == bookId; });
}

std::optional<RemovedBookNotice> BookCatalog::pendingRemovedBook() const {
  if (removedBooks_.empty()) return std::nullopt;
  return removedBooks_.front();
}

void BookCatalog::reportRemovedBook(const std::string& bookId, BookFeedbackKind kind) {
  const Book* row = core_.bookById(bookId);
  if (!row) return;
  if (removalPendingFor(bookId)) return;
  removedBooks_.push_back(RemovedBookNotice{bookId, kind, row->name});
  holding_.stopOpening(bookId);
  core_.notifyListeners();
}

QCoro::Task<> BookCatalog::finishRemoval(std::string bookId, BookFeedbackKind kind) {
  if (!core_.bookById(bookId)) co_return;
  const Completer waiter = removalWaiters_[bookId];
  reportRemovedBook(bookId, kind);
  co_await waiter;
}

QCoro::Task<> BookCatalog::acknowledgeRemovedBook(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  if (!removalPendingFor(bookId) || wipingBooks_.contains(bookId)) co_return;
  wipingBooks_.insert(bookId);
  std::exception_ptr failure;
  try {
    co_await wipeRemovedBook_(bookId);
    alive.check();
  } catch (...) {
    alive.check();
    failure = std::current_exception();
  }
  wipingBooks_.erase(bookId);
  std::erase_if(removedBooks_, [&](const RemovedBookNotice& each) { return each.bookId == bookId; });
  if (const auto waiting = removalWaiters_.find(bookId); waiting != removalWaiters_.end()) {
    Completer waiter = waiting->second;
    removalWaiters_.erase(waiting);
    waiter.complete();
  }
  core_.notifyListeners();
  if (failure) {
    const QString text = QString::fromStdString(exceptionText(failure));
    qWarning().noquote() << "voma book removal:" << text;
    holding_.reportWriteFailure(QStringLiteral("book removal"), text);
    std::rethrow_exception(failure);
  }
}

// ---- deleting and leaving --------------------------------------------------------

// Whether this device's member owns the book: from memory for a loaded book,
// else from its stored configuration; none when that cannot be read.
QCoro::Task<std::optional<bool>> BookCatalog::ownsStoredBook_(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  if (core_.bookContentsReady(bookId)) co_return members_.isOwnerOf(bookId);
  BookStore* const store = holding_.store();
  if (!store) co_return std::nullopt;
  std::optional<Bytes> key;
  try {
    key = co_await holding_.bookKey(bookId);
    alive.check();
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  if (!key) co_return std::nullopt;
  try {
    const std::optional<Json> stored = store->readConfigPayload(*key, bookId);
    if (!stored) co_return members_.isOwnerOf(bookId);
    BookConfigPayload config = BookConfigPayload::fromJson(*stored);
    // Books made before this device had an identity name its member "p-me".
    const std::string& deviceId = core_.thisDevice().deviceId;
    if (deviceId.starts_with("d")) {
      for (Person& member : config.members) {
        if (member.id == "p-me") member.id = deviceId;
      }
    }
    co_return matchSelf(config.members, members_.selfKeys(bookId)).isOwner();
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

QCoro::Task<CloudWord> BookCatalog::deleteBookHere(std::string bookId, bool localOnly) {
  const LifeWatch alive = lifetime_.watch();
  const std::vector<Book>& books = core_.rows().books;
  const auto row = std::find_if(books.rbegin(), books.rend(), [&](const Book& each) { return each.id == bookId; });
  if (row == books.rend()) co_return word("missing");
  const Book book = *row;
  if (!localOnly && book.mode != BookMode::local) {
    const std::optional<bool> owner = co_await ownsStoredBook_(bookId);
    alive.check();
    if (!owner) co_return word("locked");
    if (!*owner) co_return word("forbidden");
    const std::optional<std::string> successor = co_await core_.cloud().successorCloudId(book);
    alive.check();
    if (!successor) co_return word("connect");
    CloudWord failed;
    if (successor->empty()) {
      failed = co_await core_.cloud().deleteRemote(book);
      alive.check();
    } else {
      failed = co_await core_.cloud().leaveBook(book, *successor);
      alive.check();
    }
    if (failed) co_return cloudReach(*failed);
  }
  co_await finishRemoval(bookId, BookFeedbackKind::deleted);
  alive.check();
  co_return std::nullopt;
}

QCoro::Task<CloudWord> BookCatalog::leaveJoinedBook(std::string bookId, bool localOnly) {
  const LifeWatch alive = lifetime_.watch();
  const Book* row = core_.bookById(bookId);
  if (!row) co_return word("missing");
  if (row->mode == BookMode::local) co_return word("forbidden");
  const Book book = *row;
  if (localOnly) co_return co_await leaveThisDevice(book, true);
  // The owner never leaves by accident: ownership is read from the stored
  // configuration when the book is not open.
  const std::optional<bool> owner = co_await ownsStoredBook_(bookId);
  alive.check();
  if (!owner) co_return word("locked");
  if (*owner) co_return word("forbidden");
  // In an open book the device is taken off its member as the member page does:
  // the server must agree before the book leaves, and the member keeps its
  // other devices.
  const std::string deviceId = core_.thisDevice().deviceId;
  const bool open = core_.rows().currentBookId == bookId && core_.bookContentsReady(bookId);
  const std::optional<std::string> holder = open ? memberHolding(members_.membersOf(bookId), deviceId) : std::nullopt;
  if (holder && removeMemberDevice_) co_return co_await removeMemberDevice_(deviceId, *holder);
  co_return co_await leaveThisDevice(book, false);
}

QCoro::Task<CloudWord> BookCatalog::leaveThisDevice(Book book, bool skipCloud) {
  const LifeWatch alive = lifetime_.watch();
  const bool reachable = book.mode != BookMode::local && book.serverUrl && !book.serverUrl->empty() && book.tlsPin &&
                         !book.tlsPin->empty();
  const std::string& deviceId = core_.thisDevice().deviceId;
  if (!skipCloud && looksLikeDeviceId(deviceId) && reachable) {
    // Leaving goes on whatever the server answers.
    try {
      co_await core_.cloud().removeDevice(book, deviceId);
      alive.check();
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma book leave: the server was not told:" << e.what();
    }
  }
  co_await finishRemoval(book.id, BookFeedbackKind::left);
  alive.check();
  co_return word("left");
}

// ---- the wipe --------------------------------------------------------------------

QCoro::Task<> BookCatalog::wipeRemovedBook_(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  holding_.forgetJoin(bookId);
  members_.forgetActor(bookId);
  CleanupFailures failures;
  co_await failures.step("sync state", core_.sync().forgetBook(bookId));
  alive.check();
  removalSerial_ += 1;
  try {
    co_await holding_.dropBookLocal(bookId);
    alive.check();
  } catch (const std::exception& e) {
    failures.add(e.what());
  }
  if (failures.any()) throw StateError("Book " + bookId + " was not removed in full: " + failures.joined());
}

}  // namespace voma
