/*
 * Moves books to a fresh id and checks that each ends up whole under exactly one id. Success, a
 * refused release, a failed write, a pending removal, a wipe in mid-move and a server that refuses
 * ids are each played through. Results are read in several places: the state in memory, the key
 * slots, the stored catalog and the vault file through a separate SQLite connection. Several tests
 * also restart the state, so that what they see comes from storage and not from memory.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "domain/crypto/secret_store.h"
#include "state/sync_status.h"
#include "state/transfer/book_rekey.h"
#include "state/transfer/tests/transfer_fixture.h"
#include "state/members/book_members.h"
#include "state/catalog/book_catalog.h"
#include "state/profile/app_lock.h"
#include "state/ledger/book_ledger.h"

namespace voma {
namespace {

using tests::resultOf;
using tests::runToEnd;

class BookRekeyTest : public tests::TransferFixture {
 protected:
  // Runs the move to its end; an empty result means that the book was not moved.
  std::optional<std::string> rekey(const std::string& bookId, RekeyOptions options = {}) {
    return resultOf(state->rekeys().rekeyLoadedBook(bookId, std::move(options)));
  }
  // A move whose cloud release fails once the book is safe under its new id, noted in seenId.
  static RekeyOptions refusedRelease(std::string& seenId) {
    RekeyOptions options;
    // Writes through a reference, so the caller's string has to outlive the move. Returning false
    // is what sends the book back to its old id.
    options.afterLocalCommit = [&seenId](std::string newId) -> QCoro::Task<bool> {
      seenId = newId;
      co_return false;
    };
    return options;
  }

  std::string storedCatalog() { return pref(QStringLiteral("book_catalog")).toStdString(); }

  // Key slots are named by book id, so a move has to create a new slot and remove the old one.
  bool hasKeySlot(const std::string& bookId) {
    return resultOf(secrets->read("bmk_" + bookId)).has_value();
  }

  // Book ids with any row in the vault file, as another connection sees them.
  std::set<std::string> vaultBooks() {
    std::set<std::string> ids;
    sqlite3* db = nullptr;
    // A connection of its own sees committed rows only, so writes still pending in the state do
    // not show up here.
    sqlite3_open((paths.appSupportDir / "voma_vault.db").string().c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT DISTINCT book_id FROM blobs", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) ids.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ids;
  }

  // ASSERT_EQ needs a function returning void, and on failure it leaves only this helper, not the
  // test that called it.
  void execOnVault(const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open((paths.appSupportDir / "voma_vault.db").string().c_str(), &db);
    char* error = nullptr;
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    ASSERT_EQ(error, nullptr) << error;
    sqlite3_close(db);
  }
};

TEST_F(BookRekeyTest, TheWholeBookMovesToTheNewIdAndSurvivesARestart) {
  start();
  const std::string oldId = addBook(3);
  // The file keeps its id through the move; below, it is read with this id under the new book id.
  const std::string fileId = state->transactions.front().files.front().id;
  const std::optional<std::string> newId = rekey(oldId);
  ASSERT_TRUE(newId);
  EXPECT_NE(*newId, oldId);
  EXPECT_EQ(state->currentBookId, *newId);
  EXPECT_FALSE(state->bookById(oldId));
  EXPECT_EQ(entriesOf(*newId), 3);
  // Compares the whole set, so a single row left under the old id would fail the test.
  EXPECT_EQ(vaultBooks(), std::set<std::string>{*newId});
  EXPECT_FALSE(hasKeySlot(oldId));

  restart();
  EXPECT_EQ(state->currentBookId, *newId);
  openCurrent();
  EXPECT_EQ(entriesOf(*newId), 3);
  EXPECT_EQ(state->bookAccounts(*newId).size(), 1u);
  EXPECT_TRUE(resultOf(state->ledger().readTxFileBytes(*newId, fileId)));
}

TEST_F(BookRekeyTest, AReleaseThatFailsPutsTheBookBackEverywhere) {
  start();
  const std::string oldId = addBook(3);
  std::string seenId;
  EXPECT_FALSE(rekey(oldId, refusedRelease(seenId)));
  // Shows that the move got as far as the release. Without this, a move refused at the very start
  // would pass the checks below as well.
  ASSERT_FALSE(seenId.empty());
  EXPECT_EQ(state->currentBookId, oldId);
  EXPECT_TRUE(state->bookById(oldId));
  EXPECT_FALSE(state->bookById(seenId));
  EXPECT_EQ(entriesOf(oldId), 3);
  EXPECT_EQ(entriesOf(seenId), 0);
  EXPECT_FALSE(state->rekeys().rekeying(oldId));
  EXPECT_EQ(vaultBooks(), std::set<std::string>{oldId});
  EXPECT_FALSE(hasKeySlot(seenId));
  EXPECT_TRUE(hasKeySlot(oldId));

  restart();
  EXPECT_EQ(state->currentBookId, oldId);
  openCurrent();
  EXPECT_EQ(entriesOf(oldId), 3);
}

// Whatever the state keeps per book goes back under the old id, each in its own
// place, and nothing is left under the new one.
TEST_F(BookRekeyTest, AFailedMovePutsEveryPerBookEntryBackUnderTheOldId) {
  start();
  const std::string oldId = addBook(3);
  AppStateTestAccess access{*state};
  // Distinct values, so that a restore which swapped the two revisions would be noticed.
  access.revConfig()[oldId] = 7;
  access.revLedger()[oldId] = 9;
  access.bookActor()[oldId] = "m-1";
  // Adds default entries, so that these two maps hold something for the book that can be lost or
  // left behind.
  access.features().try_emplace(oldId);
  access.fx().try_emplace(oldId);
  // Gathers what is kept for one id into a single comparable value. -1 stands for an absent
  // revision, which keeps it apart from a stored 0.
  const auto kept = [&](const std::string& id) {
    return std::tuple{access.revConfig().count(id) ? access.revConfig().at(id) : -1,
                      access.revLedger().count(id) ? access.revLedger().at(id) : -1,
                      access.bookActor().count(id) ? access.bookActor().at(id) : std::string(),
                      access.members().count(id) ? access.members().at(id).size() : 0u,
                      access.features().count(id) + access.fx().count(id) + access.bmkCache().count(id) +
                          access.loaded().count(id),
                      state->bookAccounts(id).size()};
  };
  const auto before = kept(oldId);
  // One each from features, fx, the key cache and the loaded set makes 4. A smaller sum would mean
  // that the test watches a map with nothing in it.
  ASSERT_EQ(std::get<4>(before), 4u) << "the book holds every kind of entry";
  std::string seenId;
  EXPECT_FALSE(rekey(oldId, refusedRelease(seenId)));
  ASSERT_FALSE(seenId.empty());
  EXPECT_EQ(kept(oldId), before);
  // The value kept returns for an id the state knows nothing about.
  EXPECT_EQ(kept(seenId), std::tuple(-1, -1, std::string(), 0u, 0u, 0u));
}

TEST_F(BookRekeyTest, AFailureWhileWritingTheEntriesLeavesTheStoredCatalogOnTheOldId) {
  start();
  const std::string oldId = addBook(3);
  // The trigger is stored in the vault file and so applies to the state's own connection too. It
  // aborts only 'tx' rows under an id other than the old one: the move fails while writing
  // entries, and the old book's rows can still be written.
  execOnVault("CREATE TRIGGER no_room BEFORE INSERT ON blobs WHEN NEW.kind = 'tx' AND NEW.book_id <> '" + oldId +
              "' BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  EXPECT_FALSE(rekey(oldId));
  EXPECT_EQ(state->currentBookId, oldId);
  EXPECT_EQ(entriesOf(oldId), 3);
  // Looks at the stored catalog itself, since a restart finds the book through it.
  EXPECT_NE(storedCatalog().find(oldId), std::string::npos);
  EXPECT_EQ(vaultBooks(), std::set<std::string>{oldId});

  // Removed before the restart, so that the reopened vault takes every row again.
  execOnVault("DROP TRIGGER no_room;");
  restart();
  EXPECT_EQ(state->currentBookId, oldId);
  openCurrent();
  EXPECT_EQ(entriesOf(oldId), 3);
}

// A book whose removal waits for the user's acknowledgement is not moved: the
// wipe that follows would miss its new id, and the book would live on under it
// with key slots of its own.
TEST_F(BookRekeyTest, ABookWhoseRemovalIsPendingIsNotMoved) {
  start();
  const std::string oldId = addBook(3);
  // Only reports the removal; the book stays until acknowledgeRemovedBook below, and the move is
  // tried in between.
  state->catalog().reportRemovedBook(oldId, BookFeedbackKind::deleted);
  EXPECT_FALSE(rekey(oldId));
  EXPECT_EQ(state->currentBookId, oldId);
  runToEnd(state->catalog().acknowledgeRemovedBook(oldId));
  // Pending writes have to land first, or the separate connection could miss rows that are written
  // late.
  runToEnd(state->flushPendingWrites());
  EXPECT_TRUE(state->books.empty());
  EXPECT_EQ(vaultBooks(), std::set<std::string>{});
  for (const auto& [entry, value] : secrets->entries()) EXPECT_FALSE(entry.starts_with("bmk_")) << entry;
}

// The app-lock wipe while a move is under way: whichever id the book has when the
// wipe reads the catalog, neither id keeps a row, a key slot or entries in memory.
TEST_F(BookRekeyTest, TheAppLockWipeDuringAMoveLeavesNothingUnderEitherId) {
  start();
  const std::string oldId = addBook(3);
  // Started without being awaited, so that the wipe below can overlap with it.
  const Pending moving = Pending::start([this, oldId]() -> QCoro::Task<> {
    co_await state->rekeys().rekeyLoadedBook(oldId, RekeyOptions{});
  });
  // If the move had already finished, the test would only wipe a resting book.
  ASSERT_FALSE(moving.isDone()) << "the move waits for its rows to be written";
  runToEnd(state->appLock().wipe());
  // The move and then the pending writes run out before anything is checked, because either could
  // still bring a row or a key slot back after the wipe.
  runToEnd(moving.settled());
  runToEnd(state->flushPendingWrites().settled());
  EXPECT_TRUE(state->books.empty());
  EXPECT_TRUE(state->transactions.empty());
  EXPECT_EQ(vaultBooks(), std::set<std::string>{});
  for (const auto& [entry, value] : secrets->entries()) EXPECT_FALSE(entry.starts_with("bmk_")) << entry;
}

TEST_F(BookRekeyTest, ABookThatIsNotLoadedIsLeftAlone) {
  start();
  const std::string bookId = addBook(1);
  // After a restart the book is listed, but its contents are not loaded until it is opened, and a
  // move needs them in memory.
  restart();
  EXPECT_FALSE(state->bookContentsReady(bookId));
  EXPECT_FALSE(rekey(bookId));
  EXPECT_FALSE(state->rekeys().rekeying(bookId));
  EXPECT_EQ(vaultBooks(), std::set<std::string>{bookId});
}

TEST_F(BookRekeyTest, MissingAttachmentLinksGoWithTheMove) {
  start();
  const std::string oldId = addBook(2);
  const std::string fileId = state->transactions.front().files.front().id;
  RekeyOptions options;
  // The move drops the links to the listed files. This is the only file the entries have, so
  // afterwards none of them has any left.
  options.removeAttachmentIds = {fileId};
  const std::optional<std::string> newId = rekey(oldId, options);
  ASSERT_TRUE(newId);
  for (const Tx& tx : state->transactions) EXPECT_TRUE(tx.files.empty()) << tx.id;
}

// A server whose every book id is taken by someone else.
class TakenEverywhere : public OfflineCloudSync {
 public:
  // Notes the id asked for and reports every queued key as failed, so no upload ever succeeds and
  // each new id meets the same answer.
  QCoro::Task<SyncReport> syncBook(SyncBookArgs args) override {
    asked.push_back(args.book.id);
    SyncReport report;
    report.status = std::string("exists");
    report.failedKeys = args.queueKeys;
    co_return report;
  }
  std::vector<std::string> asked;
};

TEST_F(BookRekeyTest, AnIdTakenFiveTimesEndsUnderTheFourthFreshIdWithANotice) {
  auto taken = std::make_shared<TakenEverywhere>();
  start(taken);
  NewBookOptions cloud;
  cloud.mode = BookMode::private_;
  cloud.serverUrl = "https://sync.example";
  cloud.tlsPin = "pin";
  cloud.serverKey = "create-token";
  const std::string firstId = addBook(2, cloud);
  runToEnd(state->syncBook(firstId));
  // Waits for the notice as well as the fifth request, because the id is noted before its report
  // has been handled.
  waitUntil([&] { return taken->asked.size() >= 5 && state->syncStatus()->syncFailOf(state->currentBookId); });

  const std::string lastId = state->currentBookId;
  EXPECT_EQ(taken->asked.back(), lastId);
  // Five requests with five different ids: the first id and four fresh ones, none of them tried
  // twice.
  EXPECT_EQ(std::set<std::string>(taken->asked.begin(), taken->asked.end()).size(), 5u);
  EXPECT_EQ(entriesOf(lastId), 2);
  ASSERT_TRUE(state->syncStatus());
  const std::optional<SyncFailNotice> notice = state->syncStatus()->syncFailOf(lastId);
  ASSERT_TRUE(notice);
  EXPECT_FALSE(notice->keys.empty());
  // The four ids given up on the way leave no rows behind.
  EXPECT_EQ(vaultBooks(), std::set<std::string>{lastId});
}

}  // namespace
}  // namespace voma
