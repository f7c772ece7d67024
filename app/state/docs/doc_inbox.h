#pragma once
// What waits for this device's member: the documents of the open book it can act
// on now, the server's to-do hints for documents not pulled yet, and the count of
// every book for the badge and the book drawer. Counts of books that are not open
// come from their stored documents, decrypted on demand, and from fresh hints.
// Nothing here is persisted; failed fetches and unreadable books keep the counts
// they had.
#include <QCoro/QCoroTask>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/common/clock.h"
#include "domain/records/person.h"
#include "domain/sync/sync_objects.h"
#include "state/ledger_views.h"

namespace voma {

class AppLock;
class BookMembers;
class DocDesk;
class DocHost;
class StateCore;
struct BookConfigPayload;
struct StoredInbox;

class DocInbox : public LedgerViews {
 public:
  DocInbox(StateCore& core, DocHost& host, BookMembers& members, const DocDesk& desk, const AppLock& appLock)
      : core_(core), host_(host), members_(members), desk_(desk), appLock_(appLock) {}

  // The open book's documents this member can act on now, latest first.
  std::vector<BookDoc> myInbox() const;
  // How many those are, without copying them: pages that show only the number ask this.
  int myInboxCount() const;
  // Fresh hints of the open book for documents not in the inbox, in hint order.
  std::vector<TodoHint> waitingHints() const;
  int inboxCount(const std::string& bookId) const;
  // Recounts every book; a newer run discards this one's results.
  QCoro::Task<> refreshInboxCounts();
  // The same as background work of the state (the book drawer asks when it opens).
  void startRecount();
  // Fetches the hints of every cloud book, at most once in 15 s each unless forced.
  QCoro::Task<> fetchTodo(bool force);
  // After a sync round of a book: a complete one reconciles its hints with the inbox.
  void noteSyncRound(const std::string& bookId, bool complete);
  // The inbox count of a book from its stored documents; none when it cannot be read.
  QCoro::Task<std::optional<int>> countStoredInbox(std::string bookId);

  // LedgerViews
  void loadFromPreferences(QSettings&) override {}
  void noteBadge(bool force) override;
  void refreshTodo(bool force) override;
  void refreshBadgeAfterSync() override;

 private:
  std::vector<TodoHint> freshHints_(const std::string& bookId) const;
  bool lockOpen_() const;
  QCoro::Task<> settleTodo_(std::string bookId);
  QCoro::Task<> fetchBook_(Book book);
  std::optional<Person> selfAmong_(const std::string& bookId, const std::vector<Person>& members) const;
  // What a worker needs to count a stored book's inbox; none when no member here is this device's.
  std::optional<StoredInbox> storedInbox_(const std::string& bookId, const BookConfigPayload& config) const;

  StateCore& core_;
  DocHost& host_;
  BookMembers& members_;
  const DocDesk& desk_;
  const AppLock& appLock_;
  std::map<std::string, int> inboxCounts_;
  std::map<std::string, std::vector<TodoHint>> todoHints_;
  std::map<std::string, TimePoint> todoFetchedAt_;
  std::map<std::string, TimePoint> todoCheckedAt_;
  std::map<std::string, TimePoint> lastSyncedAt_;
  std::set<std::string> syncedOnce_;
  std::uint64_t inboxGeneration_ = 0;
  std::uint64_t fetchSerial_ = 0;  // raised by every fetch that stored hints
};

}  // namespace voma
