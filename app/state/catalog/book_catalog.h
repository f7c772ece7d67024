#pragma once
// The book catalog of this device: creating a book from the wizard's choices,
// changing a book's face (name, base currency, cover, where it lives), and a book
// leaving this device — deleted here, left, or found gone by a sync. Every removal
// ends in a removed-book notice; only when the user acknowledges it is the book
// wiped, and the operation that removed it returns only then.
#include <QObject>
#include <QCoro/QCoroTask>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "domain/common/lifetime.h"
#include "domain/records/account_draft.h"
#include "domain/records/book.h"
#include "domain/records/book_feedback.h"
#include "domain/records/category.h"
#include "state/cloud_sync.h"
#include "state/completer.h"
#include "state/state_core.h"

namespace voma {

class BookMembers;

// What the create-book wizard gathered.
struct NewBookOptions {
  std::string name;
  std::string baseCurrency;
  std::vector<Category> categories;
  std::vector<AccountDraft> accounts;
  std::optional<std::string> coverImagePath;
  BookMode mode = BookMode::local;
  std::optional<std::string> serverUrl;
  std::optional<std::string> tlsPin;
  std::optional<std::string> serverKey;
};

// A change of a book's face; what is not given stays.
struct BookUpdate {
  std::optional<std::string> name;
  std::optional<std::string> baseCurrency;
  std::optional<std::string> coverPath;
  bool clearCover = false;
  std::optional<BookMode> mode;
  std::optional<std::string> serverUrl;
  std::optional<std::string> tlsPin;
  std::optional<std::string> serverKey;
};

class BookCatalog : public QObject {
  Q_OBJECT

 public:
  BookCatalog(StateCore& core, BookHolding& holding, BookMembers& members);
  ~BookCatalog() override;

  // --- creating and updating ------------------------------------------------
  // Creates a book that becomes current and loaded at once; a rejected or
  // duplicate name or a rejected currency creates nothing. Completes once the
  // book is in memory; its writes and first sync follow.
  QCoro::Task<> addBook(NewBookOptions options);
  void updateBook(const std::string& bookId, const BookUpdate& update);
  QCoro::Task<> commitBookCover(std::string bookId);
  bool hasBookFeedback() const { return !bookFeedback_.empty(); }
  std::vector<BookFeedback> takeBookFeedback() { return std::exchange(bookFeedback_, {}); }
  // Whether the book has transactions, in memory or, for a book not loaded, in the vault.
  bool bookHasEntries(const std::string& bookId) const;
  // A book that leaves its cloud keeps this device as its one owner; everyone
  // else stays on record as a viewer with nothing to reach.
  void unbindCollaborators(const std::string& bookId);
  void revokeOwnerDevices(const std::string& bookId);

  // --- removing and leaving -------------------------------------------------
  // Each removal waits until the user acknowledged its notice. Code words:
  // none (deleted), "left", "missing", "forbidden", "connect", "locked" or the server's word.
  QCoro::Task<CloudWord> deleteBookHere(std::string bookId, bool localOnly = false);
  QCoro::Task<CloudWord> leaveJoinedBook(std::string bookId, bool localOnly = false);
  // Takes a device off a member of the current book, on its server first; the
  // catalog leaves an open book this way when this device's member holds the
  // device, so that a refusing or unreachable server keeps the book here.
  using MemberDeviceRemover = std::function<QCoro::Task<CloudWord>(std::string deviceId, std::string memberId)>;
  void setMemberDeviceRemover(MemberDeviceRemover remover) { removeMemberDevice_ = std::move(remover); }
  void reportRemovedBook(const std::string& bookId, BookFeedbackKind kind = BookFeedbackKind::left);
  // This device leaves the book, telling the server first unless `skipCloud`;
  // "left" once the user acknowledged the notice.
  QCoro::Task<CloudWord> leaveThisDevice(Book book, bool skipCloud);
  // Reports the removal and returns once the user acknowledged its notice.
  QCoro::Task<> finishRemoval(std::string bookId, BookFeedbackKind kind);
  std::optional<RemovedBookNotice> pendingRemovedBook() const;
  // Wipes the book and releases the removal waiting for it, even when a step of
  // the wipe fails; the failures are reported afterwards as one StateError.
  QCoro::Task<> acknowledgeRemovedBook(std::string bookId);
  bool removalPendingFor(const std::string& bookId) const;
  // A removed-book notice waits for the user; no book may be requested meanwhile.
  bool anyRemovalPending() const { return !removedBooks_.empty(); }
  // Counts the books wiped, for the screens that rebuild after one.
  int removalSerial() const { return removalSerial_; }

 private:
  friend struct AppStateTestAccess;  // tests put removed-book notices in place
  friend class BookRekey;            // a rolled-back re-key moves notices back to the old id

  void noteBookFeedback_(const std::string& name);
  void noteBook_(const Book& before, const Book& after);
  QCoro::Task<std::optional<bool>> ownsStoredBook_(std::string bookId);
  QCoro::Task<> wipeRemovedBook_(std::string bookId);
  Pending startTask_(std::function<QCoro::Task<>(LifeWatch alive)> work);

  StateCore& core_;
  BookHolding& holding_;
  BookMembers& members_;
  std::vector<BookFeedback> bookFeedback_;
  // Removed-book notices not yet acknowledged, in the order recorded; nothing is
  // written to such a book.
  std::vector<RemovedBookNotice> removedBooks_;
  std::map<std::string, Completer> removalWaiters_;
  std::set<std::string> wipingBooks_;
  int removalSerial_ = 0;
  MemberDeviceRemover removeMemberDevice_;
  // Every coroutine here watches this before its first co_await and checks it after each.
  Lifetime lifetime_;
};

}  // namespace voma
