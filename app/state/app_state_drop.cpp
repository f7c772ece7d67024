// Dropping what this device keeps of a book: its keys, locks, rows in memory and
// in the vault, its cover and its write chains. The catalog's wipe and the app
// lock's wipe both end here.
#include <algorithm>
#include <filesystem>

#include "domain/common/state_error.h"
#include "domain/vault/book_cover.h"
#include "state/app_state.h"
#include "state/catalog/book_opening.h"
#include "state/cleanup_failures.h"
#include "state/members/book_members.h"
#include "state/transfer/book_transfers.h"

namespace voma {

QCoro::Task<> AppState::dropBookLocal_(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  droppingBooks_.insert(bookId);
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
  pinLocks_.forget(bookId);
  revConfig_.erase(bookId);
  revLedger_.erase(bookId);

  CleanupFailures failures;
  co_await failures.step("sync bookkeeping", sync_->clearCloudMemory(bookId));
  alive.check();

  std::optional<std::string> cover;
  if (const auto row = std::find_if(books.rbegin(), books.rend(), [&](const Book& each) { return each.id == bookId; });
      row != books.rend()) {
    cover = row->coverPath;
  }
  purgeBookPlain_(bookId);
  transfers_->forgetBook(bookId);
  std::erase_if(books, [&](const Book& each) { return each.id == bookId; });
  rows_.members.erase(bookId);
  rows_.history.erase(bookId);
  rows_.fx.erase(bookId);
  opening_->forgetBook(bookId);
  markIdsStale();
  if (currentBookId == bookId) {
    currentBookId = books.empty() ? std::string() : books.front().id;
    if (!currentBookId.empty() && !loaded_.contains(currentBookId)) opening_->reopen(currentBookId);
  }
  const Pending catalog = persistCatalog();
  publishNow_();

  if (store_) {
    const std::filesystem::path covers = store_->coversDir();
    if (cover) deleteBookCover(covers, *cover);
    if (const auto own = bookCoverPath(covers, bookId)) deleteBookCover(covers, own->string());
    // Writes of the book queued before the wipe end first, so none lands after it.
    std::map<std::string, Pending>& lastBookWrites = writes_.lastBookWrites();
    if (const auto tail = lastBookWrites.find(bookId); tail != lastBookWrites.end()) {
      const Pending last = tail->second;
      lastBookWrites.erase(tail);
      co_await last.settled();
      alive.check();
    }
    co_await writes_.entriesTail().settled();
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
  writes_.forgetBook(bookId);
  co_await failures.step("member actors", members_->saveActors());
  alive.check();
  co_await failures.step("book locks", persistLocks_());
  alive.check();
  co_await failures.step("catalog", catalog);
  alive.check();
  if (failures.any()) throw StateError(failures.joined());
}

void AppState::purgeBookPlain_(const std::string& bookId) {
  releaseBookPlain_(bookId);
  keys_.inMemory().erase(bookId);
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
