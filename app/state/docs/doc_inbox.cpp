/*
 * Counts the documents that wait for this device's member, for the open book, for closed books and
 * from the server's hints. The open book is counted from the rows in memory, while a closed one is
 * decrypted and counted on a worker through StoredInbox. fetchBook_ stores hints with their
 * arrival time, and freshHints_ lets them count only until a complete sync catches up. inboxCount
 * joins counts and hints when it is asked, so inboxCounts_ itself holds document counts alone.
 * Coroutines take the state's watch before they first suspend and check it before they use members
 * again.
 */
#include "state/profile/app_lock.h"
#include "state/docs/doc_inbox.h"

#include <QDebug>
#include <algorithm>

#include "domain/docs/doc_flow.h"
#include "domain/vault/book_payloads.h"
#include "domain/sync/on_worker.h"
#include "domain/vault/book_store.h"
#include "state/cloud_sync.h"
#include "state/sync_coordination.h"
#include "state/members/book_members.h"
#include "state/docs/doc_desk.h"
#include "state/docs/doc_host.h"
#include "state/docs/stored_inbox.h"
#include "state/state_core.h"

namespace voma {
namespace {

// The least time between two unforced checks of one book. The comparison is strict: a call 10 s
// after the last check skips the book, one at exactly 15 s fetches again.
constexpr auto kTodoInterval = std::chrono::seconds(15);

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// ---- the open book ----------------------------------------------------------------

std::vector<BookDoc> DocInbox::myInbox() const {
  const std::string& bookId = core_.rows().currentBookId;
  // The member and the member list are looked up once, since the test below runs for every
  // document of the book.
  const Person me = members_.meOf(bookId);
  const std::vector<Person> members = members_.membersOf(bookId);
  std::vector<BookDoc> inbox;
  for (const BookDoc& doc : desk_.docsOf(bookId)) {
    if (docIsOpen(doc.status) && members_.canActAs(doc, me, members)) inbox.push_back(doc);
  }
  return inbox;
}

// The badge follows every notification: it counts without copying or sorting.
int DocInbox::myInboxCount() const {
  const std::string& bookId = core_.rows().currentBookId;
  const Person me = members_.meOf(bookId);
  const std::vector<Person> members = members_.membersOf(bookId);
  int count = 0;
  for (const BookDoc& doc : core_.rows().docs) {
    // This must stay the same test as in myInbox: inboxCount adds this number to waitingHints,
    // which leaves out the documents that myInbox lists.
    if (doc.bookId == bookId && docIsOpen(doc.status) && members_.canActAs(doc, me, members)) ++count;
  }
  return count;
}

// Hints count only while they are newer than the book's last complete sync; at equal times the
// sync wins. Fetched at second 5 and synced at second 9, they yield nothing, because the documents
// themselves have been pulled by then.
std::vector<TodoHint> DocInbox::freshHints_(const std::string& bookId) const {
  const auto hints = todoHints_.find(bookId);
  const auto fetched = todoFetchedAt_.find(bookId);
  if (hints == todoHints_.end() || hints->second.empty() || fetched == todoFetchedAt_.end()) return {};
  const auto synced = lastSyncedAt_.find(bookId);
  if (synced != lastSyncedAt_.end() && synced->second >= fetched->second) return {};
  return hints->second;
}

// Leaves out hints for documents already in the inbox, so none is counted twice. With hints d1 and
// d2 and d1 in the inbox, only d2 waits, and inboxCount gives 1 + 1 = 2.
std::vector<TodoHint> DocInbox::waitingHints() const {
  const std::vector<TodoHint> fresh = freshHints_(core_.rows().currentBookId);
  if (fresh.empty()) return {};
  std::set<std::string> inboxIds;
  for (const BookDoc& doc : myInbox()) inboxIds.insert(doc.id);
  std::vector<TodoHint> waiting;
  for (const TodoHint& hint : fresh) {
    if (!inboxIds.contains(hint.docId)) waiting.push_back(hint);
  }
  return waiting;
}

bool DocInbox::lockOpen_() const { return !host_.isLocked(); }

int DocInbox::inboxCount(const std::string& bookId) const {
  if (bookId == core_.rows().currentBookId && core_.bookContentsReady(bookId) && lockOpen_()) {
    return myInboxCount() + static_cast<int>(waitingHints().size());
  }
  const auto stored = inboxCounts_.find(bookId);
  const int count = stored == inboxCounts_.end() ? 0 : stored->second;
  // The larger number is taken, not the sum: a hint may name a document that the stored count
  // includes, and no ids are kept to tell. A count of 3 with 2 hints gives 3.
  return std::max(count, static_cast<int>(freshHints_(bookId).size()));
}

// Records the open book's count for the time when it is no longer open or the lock closes. Each
// early return leaves the previous number in place.
void DocInbox::noteBadge(bool force) {
  if (!host_.started() || !host_.inForeground()) return;
  if (!lockOpen_() && !appLock_.keyLost) return;
  const std::string bookId = core_.rows().currentBookId;
  if (bookId.empty() || !core_.bookContentsReady(bookId)) return;
  // Before its first sync round, a book on the server may hold outdated documents, so its count is
  // taken only when forced.
  if (core_.livesOnServer(bookId) && !force && !syncedOnce_.contains(bookId)) return;
  inboxCounts_[bookId] = myInboxCount();
}

void DocInbox::refreshBadgeAfterSync() {
  // A running round calls noteSyncRound when it ends, which notes the badge then.
  if (core_.sync().syncRunning(core_.rows().currentBookId)) return;
  noteBadge(true);
}

void DocInbox::noteSyncRound(const std::string& bookId, bool complete) {
  // An incomplete round is enough to let noteBadge count the book, but only a complete one makes
  // the hints stale.
  syncedOnce_.insert(bookId);
  if (complete) {
    lastSyncedAt_[bookId] = Clock::now();
    core_.trackWrite(host_.startTask([this, bookId](LifeWatch) { return settleTodo_(bookId); }));
  }
  if (host_.inForeground() && bookId == core_.rows().currentBookId) noteBadge(true);
}

// ---- to-do hints ---------------------------------------------------------------------

void DocInbox::startRecount() {
  host_.startTask([this](LifeWatch) { return refreshInboxCounts(); });
}

void DocInbox::refreshTodo(bool force) {
  host_.startTask([this, force](LifeWatch) { return fetchTodo(force); });
}

QCoro::Task<> DocInbox::fetchTodo(bool force) {
  const LifeWatch alive = host_.stateWatch();
  if (!lockOpen_() && !appLock_.keyLost) co_return;
  const TimePoint now = Clock::now();
  std::vector<Pending> fetches;
  for (const Book& book : core_.rows().books) {
    if (book.mode == BookMode::local) continue;
    const auto checked = todoCheckedAt_.find(book.id);
    if (!force && checked != todoCheckedAt_.end() && now - checked->second < kTodoInterval) continue;
    // Set before the fetch starts, so overlapping calls do not ask twice and a failed fetch also
    // waits out the interval.
    todoCheckedAt_[book.id] = now;
    fetches.push_back(Pending::start([this, book]() { return fetchBook_(book); }));
  }
  if (fetches.empty()) co_return;
  const std::uint64_t fetchedBefore = fetchSerial_;
  co_await awaitAll(fetches);
  alive.check();
  // One notification covers the whole batch, and none is sent when the serial stood still, as
  // after failed fetches.
  if (fetchSerial_ != fetchedBefore) core_.notifyListeners();
}

// The book is taken by value, so the coroutine keeps its own copy while the request runs and the
// list of books may change.
QCoro::Task<> DocInbox::fetchBook_(Book book) {
  const LifeWatch alive = host_.stateWatch();
  std::optional<std::vector<TodoHint>> hints;
  try {
    hints = co_await core_.cloud().todo(book);
  } catch (const std::exception& e) {
    alive.check();
    qDebug().noquote() << "voma todo: fetch failed:" << e.what();
    co_return;
  }
  alive.check();
  // No answer keeps the old hints and their time, as a failure does; an empty list, in contrast,
  // replaces them.
  if (!hints) co_return;
  todoHints_[book.id] = std::move(*hints);
  todoFetchedAt_[book.id] = Clock::now();
  ++fetchSerial_;
}

QCoro::Task<> DocInbox::settleTodo_(std::string bookId) {
  const LifeWatch alive = host_.stateWatch();
  // The map is read directly, not through freshHints_: noteSyncRound has just set the sync time
  // that makes these hints stale.
  const auto hints = todoHints_.find(bookId);
  if (hints == todoHints_.end() || hints->second.empty()) co_return;
  // myInbox lists the open book only, so the hints of another book would all seem settled here and
  // be dropped.
  if (bookId != core_.rows().currentBookId || !core_.bookContentsReady(bookId) || !core_.livesOnServer(bookId)) co_return;
  std::vector<std::string> inboxIds;
  for (const BookDoc& doc : myInbox()) inboxIds.push_back(doc.id);
  std::vector<TodoHint> kept;
  for (const TodoHint& hint : hints->second) {
    if (contains(inboxIds, hint.docId)) kept.push_back(hint);
  }
  // The kept hints are a subset in the same order, so equal sizes mean that nothing was dropped
  // and the server need not be told.
  if (kept.size() == hints->second.size()) co_return;
  hints->second = std::move(kept);
  core_.notifyListeners();
  const Book* book = core_.bookById(bookId);
  if (!book) co_return;
  try {
    // The server gets the ids of the whole inbox, including documents that had no hint. If the
    // call fails, the hints stay trimmed here.
    co_await core_.cloud().keepTodo(*book, inboxIds);
  } catch (const std::exception& e) {
    alive.check();
    qDebug().noquote() << "voma todo: keep failed:" << e.what();
    co_return;
  }
  alive.check();
}

// ---- books that are not open -----------------------------------------------------------

QCoro::Task<> DocInbox::refreshInboxCounts() {
  const LifeWatch alive = host_.stateWatch();
  refreshTodo(false);
  // Each run takes a new number and gives up once it no longer matches: run 4 stops after a wait
  // in which run 5 began.
  const std::uint64_t generation = ++inboxGeneration_;
  std::map<std::string, int> result;
  const std::string current = core_.rows().currentBookId;
  const bool currentCounted = !current.empty() && core_.bookContentsReady(current) && lockOpen_();
  // Counted in place: listing the inbox copies and sorts every document of the book.
  if (currentCounted) result[current] = myInboxCount();
  // Copied, because the loop suspends and the state's own list may change meanwhile.
  const std::vector<Book> books = core_.rows().books;
  for (const Book& book : books) {
    if (inboxGeneration_ != generation) co_return;
    if (currentCounted && book.id == current) continue;
    // Asked for each book, as the lock can close during a wait. A skipped book is missing from the
    // result and keeps its old count.
    if (!lockOpen_()) continue;
    try {
      const std::optional<int> count = co_await countStoredInbox(book.id);
      alive.check();
      if (count) result[book.id] = *count;
    } catch (const std::exception& e) {
      // One unreadable book does not end the recount of the others.
      qDebug().noquote() << "voma inbox: a stored book could not be counted:" << e.what();
    }
  }
  // A newer run may have started during the last book's wait, which the check at the top of the
  // loop no longer sees.
  if (inboxGeneration_ != generation) co_return;
  bool differs = false;
  for (const auto& [bookId, count] : result) {
    const auto before = inboxCounts_.find(bookId);
    // Compared before the new count is stored; a book counted for the first time also differs,
    // even at zero.
    differs = differs || before == inboxCounts_.end() || before->second != count;
    inboxCounts_[bookId] = count;
  }
  if (differs) core_.notifyListeners();
}

// Returns none when the book cannot be read, which keeps its old count, and zero when it can be
// read but nothing waits, which replaces it.
QCoro::Task<std::optional<int>> DocInbox::countStoredInbox(std::string bookId) {
  const LifeWatch alive = host_.stateWatch();
  if (!lockOpen_() || !host_.store() || bookId.empty()) co_return std::nullopt;
  std::optional<Bytes> key;
  if (const auto cached = host_.bookKeys().find(bookId); cached != host_.bookKeys().end()) {
    key = cached->second;
  } else {
    key = co_await host_.storedBookKey(bookId);
    alive.check();
  }
  if (!key) co_return std::nullopt;
  // A queued configuration write is waited for, so that members, groups and accounts are not read
  // in the state before it.
  if (const std::optional<Pending> tail = host_.lastConfigWrite(bookId)) {
    const Pending write = *tail;
    co_await write.settled();
    alive.check();
  }
  // Asked again, because the store may have gone during the waits above.
  if (!host_.store()) co_return std::nullopt;
  const std::optional<Json> configJson = host_.store()->readConfigPayload(*key, bookId);
  if (!configJson) co_return std::nullopt;
  const BookConfigPayload config = BookConfigPayload::fromJson(*configJson);
  std::vector<Json> rows = co_await host_.store()->listPayloads(*key, bookId, "doc");
  alive.check();
  std::optional<StoredInbox> inbox = storedInbox_(bookId, config);
  // A book without document rows may still carry its documents inside the ledger payload, so they
  // are counted from there.
  if (rows.empty()) {
    const std::optional<Json> ledger = host_.store()->readPayload(*key, bookId, "ledger", "meta");
    if (!ledger || !inbox) co_return 0;
    co_return inbox->count(BookLedgerPayload::fromJson(*ledger).bookDocs);
  }
  // A thousand documents are parsed, counted and let go on a worker, not here.
  // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
  QCoro::Task<int> counting = onWorker<int>([inbox = std::move(inbox), rows = std::move(rows)]() mutable {
    const int count = inbox ? inbox->countRows(rows) : 0;
    // Swapping with an empty vector frees the rows on the worker at once; otherwise they would
    // live as long as the closure.
    std::vector<Json>().swap(rows);
    return count;
  });
  const int count = co_await std::move(counting);
  alive.check();
  co_return count;
}

std::optional<StoredInbox> DocInbox::storedInbox_(const std::string& bookId, const BookConfigPayload& config) const {
  if (config.members.empty()) return std::nullopt;
  std::optional<Person> me = selfAmong_(bookId, config.members);
  if (!me) return std::nullopt;
  return StoredInbox{bookId, config, std::move(*me), core_.thisDevice().deviceId};
}

// Finds this device's member in falling order of certainty: the chosen actor, the member whose id
// is the device id, then a member who owns the device. Only a local book that was not joined falls
// back to its first member. For device d7 and members m1, who owns d7, and m2, no id matches and
// m1 is returned.
std::optional<Person> DocInbox::selfAmong_(const std::string& bookId, const std::vector<Person>& members) const {
  auto byId = [&](const std::string& id) -> std::optional<Person> {
    const auto found = std::find_if(members.begin(), members.end(), [&](const Person& p) { return p.id == id; });
    if (found == members.end()) return std::nullopt;
    return *found;
  };
  if (const auto actor = members_.actorOf(bookId)) {
    if (auto chosen = byId(*actor)) return chosen;
  }
  const std::string& deviceId = core_.thisDevice().deviceId;
  if (auto self = byId(deviceId)) return self;
  const auto owning =
      std::find_if(members.begin(), members.end(), [&](const Person& p) { return p.ownsDevice(deviceId); });
  if (owning != members.end()) return *owning;
  const Book* book = core_.bookById(bookId);
  if (book && book->mode == BookMode::local && !core_.isJoinedBook(bookId)) {
    return members.empty() ? members_.soleOwner() : members.front();
  }
  return std::nullopt;
}

}  // namespace voma
