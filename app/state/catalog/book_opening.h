#pragma once
// Opening books: which book is current, decrypting a book's rows into memory in
// the background, which of several quick openings wins, the opening state with
// its delayed reveal, and the notices of books that could not be read in full.
// A book's contents are decrypted when it is opened and dropped when another
// book is opened; which books are in memory is the core's (OpeningHost).
#include <QObject>
#include <QCoro/QCoroTask>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/common/lifetime.h"
#include "domain/records/book.h"
#include "domain/records/book_read_notice.h"
#include "domain/vault/book_payloads.h"
#include "domain/vault/book_store.h"
#include "state/state_core.h"

class QTimer;

namespace voma {

class AppProfile;
class BookMembers;

class BookOpening : public QObject {
  Q_OBJECT

 public:
  BookOpening(StateCore& core, OpeningHost& host, BookMembers& members, AppProfile& profile);
  ~BookOpening() override;

  // --- requesting -----------------------------------------------------------
  void requestBook(const std::string& bookId);
  // Opens the current book when it is not loaded; the shell calls it after its first frame.
  void finishOpeningBook();
  // Opens the book in the background, or shows it when its contents are in memory.
  QCoro::Task<> openResident(std::string bookId);
  // The book becomes current and its opening starts now (after a lock, a wipe, a load).
  void reopen(const std::string& bookId);

  // --- the opening state ----------------------------------------------------
  struct OpeningProgress {
    std::int64_t done = 0;
    std::int64_t total = 0;
    bool operator==(const OpeningProgress&) const = default;
  };
  // Only once the opening has been shown for a while and its size is known.
  std::optional<OpeningProgress> openingProgress() const;
  const std::optional<std::string>& openingBookId() const { return openingBookId_; }
  bool openingRevealed() const { return openingRevealed_; }
  bool openingJoinPull() const { return openingJoinPull_; }
  // Shows the opening of the book after a short while unless it ends first.
  void arm(const std::string& bookId);
  // Ends the opening shown, when it is of this book.
  void clear(const std::string& bookId);
  // The first pull of a book joined by invite shows its progress at once.
  void armJoinPull(const std::string& bookId);
  // The progress of that first pull; ignored for any other book or opening.
  void noteJoinPull(const std::string& bookId, std::int64_t done, std::int64_t total);

  // --- what could not be read -----------------------------------------------
  // Books that could not be read in full; the shell shows and takes them.
  bool hasBookReadNotice() const { return !bookReadNotices_.empty(); }
  std::vector<BookReadNotice> takeBookReadNotices();
  // Ids of a book's rows of one kind that this device could not read; whole-kind
  // writes leave them in place.
  std::set<std::string> unreadableRows(const std::string& bookId, const std::string& kind) const;
  // The book's local data is gone: nothing of its reading is kept.
  void forgetBook(const std::string& bookId);

  // Clears the vault's row of the book's older cover.
  QCoro::Task<> dropCoverBlob(std::string bookId);

 private:
  friend struct AppStateTestAccess;  // tests count the openings that decrypt
  friend class BookRekey;            // a re-key moves the opening and the unreadable rows to the new id
  friend struct ForkSnap;            // and a rolled-back one moves them back

  QCoro::Task<> hydrateBook_(std::string bookId, Bytes key, BookStore::Progress onProgress);
  QCoro::Task<> readLedgerRows_(std::string bookId, Bytes key, BookStore::Progress onProgress);
  QCoro::Task<bool> readLegacyLedger_(std::string bookId, Bytes key);
  void mergeConfig_(const std::string& bookId, BookConfigPayload config);
  Book mergedFace_(const BookConfigPayload& config, const Book& row) const;
  bool keepSkeleton_(const std::string& bookId, std::int64_t generation) const;
  void showOpenedBook_(const std::string& bookId);
  void makeDateFormatsAside_();
  QCoro::Task<> absorbHydratedCloud_(std::string bookId);
  void noteReadProblem_(const std::string& bookId, BookReadProblem problem, std::int64_t rows = 0);
  Pending startTask_(std::function<QCoro::Task<>(LifeWatch alive)> work);

  StateCore& core_;
  OpeningHost& host_;
  BookMembers& members_;
  AppProfile& profile_;
  std::int64_t openGeneration_ = 0;
  int openingsRunning_ = 0;  // openings that decrypt, overtaken ones included
  std::optional<std::string> openingBookId_;
  std::optional<std::int64_t> openingDone_;
  std::optional<std::int64_t> openingTotal_;
  QTimer* revealTimer_ = nullptr;  // a child of this object
  bool openingRevealed_ = false;
  bool openingJoinPull_ = false;
  std::set<std::string> categoryRepairs_;
  std::map<std::string, std::map<std::string, std::set<std::string>>> unreadableRows_;  // book → kind → ids
  std::vector<BookReadNotice> bookReadNotices_;
  std::set<std::string> datesMadeFor_;  // languages whose date formatters were made aside
  // Every coroutine here watches this before its first co_await and checks it after each.
  Lifetime lifetime_;
};

}  // namespace voma
