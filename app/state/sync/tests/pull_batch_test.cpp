// What a pull batch writes at a flush: puts and removals folded per transaction,
// the list changed in place, and nothing lost when the lock engages mid-pull.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <functional>
#include <utility>

#include "domain/sync/sync_locked.h"
#include "state/sync/pull_batch.h"
#include "state/tests/run_to_end.h"
#include "state/tests/state_test_app.h"

namespace voma::tests {
namespace {

Tx tx(const std::string& id, std::int64_t amount = 1) {
  Tx t;
  t.id = id;
  t.bookId = "b1";
  t.accountId = "a1";
  t.amountCents = amount;
  return t;
}

std::vector<std::string> idsOf(const std::vector<Tx>& txs) {
  std::vector<std::string> ids;
  for (const Tx& t : txs) ids.push_back(t.id + ":" + std::to_string(t.amountCents));
  return ids;
}

class PullBatchTest : public ::testing::Test {
 protected:
  PullBatchHooks hooks() {
    PullBatchHooks h;
    h.isLocked = [this] { return locked; };
    h.persistTxs = [this](std::shared_ptr<const std::vector<Tx>> txs) {
      if (failWrites > 0) {
        --failWrites;
        if (duringWrite) std::exchange(duringWrite, nullptr)();
        return Pending::start([]() -> QCoro::Task<> {
          throw SyncLocked();
          co_return;
        });
      }
      written.insert(written.end(), txs->begin(), txs->end());
      if (duringWrite) std::exchange(duringWrite, nullptr)();
      return Pending::completed();
    };
    h.forgetTx = [this](const Tx& t) {
      forgotten.push_back(t);
      return Pending::completed();
    };
    h.dropFiles = [this](const std::string&, const std::vector<TxFile>& files) {
      droppedFiles += files.size();
      return Pending::completed();
    };
    h.persistBook = [this](const std::string& bookId) {
      if (failBooks > 0) {
        --failBooks;
        return Pending::start([]() -> QCoro::Task<> {
          throw SyncLocked();
          co_return;
        });
      }
      booksWritten.push_back(bookId);
      return Pending::completed();
    };
    h.backfillRates = [this](const std::string& bookId) {
      backfilled.push_back(bookId + " after " + std::to_string(written.size()) + " rows, " +
                           std::to_string(booksWritten.size()) + " books");
      return Pending::completed();
    };
    return h;
  }
  std::vector<Tx> transactions{tx("t1"), tx("t2"), tx("t3")};
  bool locked = false;
  int failWrites = 0;  // writes to fail before they write anything
  int failBooks = 0;   // book writes to fail
  std::vector<Tx> written;
  std::vector<Tx> forgotten;
  std::size_t droppedFiles = 0;
  std::vector<std::string> booksWritten;
  std::vector<std::string> backfilled;
  std::function<void()> duringWrite;  // what appliers do while a write is awaited
  PullBatchWriter batch{transactions, hooks()};
};

TEST_F(PullBatchTest, PutsAndRemovalsWithinOneBatchFoldPerTransaction) {
  batch.begin();
  batch.putTx(tx("new-then-void"));
  batch.removeTx(tx("new-then-void"));
  batch.removeTx(tx("t2"));
  batch.putTx(tx("t2", 5));
  batch.putTx(tx("t3", 7));
  batch.putTx(tx("t3", 8));
  runToEnd(batch.flush());
  EXPECT_EQ(idsOf(transactions), (std::vector<std::string>{"t1:1", "t3:8", "t2:5"}));
  EXPECT_EQ(idsOf(written), (std::vector<std::string>{"t2:5", "t3:8"})) << "one row per transaction, the later version";
  EXPECT_EQ(idsOf(forgotten), std::vector<std::string>{"new-then-void:1"}) << "put then voided: a tombstone only";
  EXPECT_FALSE(batch.isOpen());
}

// Pulled incomes and expenses in a foreign currency may come without a base rate:
// the book they changed gets its rates filled once the rows are in, before the
// book itself is written; a page that changed no book fills nothing.
TEST_F(PullBatchTest, AFlushThatChangedABookFillsItsMissingRatesAfterTheRows) {
  batch.begin();
  batch.putTx(tx("t1", 2));
  runToEnd(batch.flush(true));
  EXPECT_TRUE(backfilled.empty());
  batch.putTx(tx("t2", 3));
  batch.markDirty("b1");
  runToEnd(batch.flush());
  EXPECT_EQ(backfilled, std::vector<std::string>{"b1 after 2 rows, 0 books"});
  EXPECT_EQ(booksWritten, std::vector<std::string>{"b1"});
}

TEST_F(PullBatchTest, ARemovalMissingFromTheIndexRebuildsItAndLaterPutsLandRight) {
  batch.begin();
  batch.putTx(tx("t1", 2));
  transactions.erase(transactions.begin());  // the list changed outside the index
  transactions.push_back(tx("outside"));
  batch.removeTx(tx("t9"));
  batch.putTx(tx("t3", 9));
  batch.putTx(tx("outside", 4));
  EXPECT_EQ(idsOf(transactions), (std::vector<std::string>{"t2:1", "t3:9", "outside:4"}));
}

// The list can change while the pull waits for the server (a local edit): a
// put must land on its own transaction, never on the one now at its old place.
TEST_F(PullBatchTest, AListChangedOutsideTheIndexAtTheSameLengthIsFoundAgain) {
  batch.begin();
  batch.putTx(tx("t1", 2));
  transactions.erase(transactions.begin());
  transactions.push_back(tx("local-edit"));
  ASSERT_TRUE(batch.findTx("b1", "t3"));
  EXPECT_EQ(batch.findTx("b1", "t3")->id, "t3");
  batch.putTx(tx("t3", 9));
  batch.removeTx(tx("t2"));
  EXPECT_EQ(idsOf(transactions), (std::vector<std::string>{"t3:9", "local-edit:1"}));
  EXPECT_FALSE(batch.findTx("b1", "t2"));
}

// An entry posted here while another is deleted leaves the list as long as
// before; the new one must still be found, and a put of it must not add a copy.
TEST_F(PullBatchTest, AnEntryAddedWhileAnotherIsDeletedIsFound) {
  batch.begin();
  batch.putTx(tx("t1", 2));
  transactions.erase(transactions.begin() + 1);
  transactions.push_back(tx("local"));
  ASSERT_TRUE(batch.findTx("b1", "local"));
  batch.putTx(tx("local", 5));
  EXPECT_EQ(idsOf(transactions), (std::vector<std::string>{"t1:2", "t3:1", "local:5"}));
}

// The index lasts from one page to the next: what the list went through while a
// page was written (a local deletion, a local post) must not steer a later put
// onto another transaction or add a second copy of one.
TEST_F(PullBatchTest, TheIndexKeptFromPageToPageFollowsChangesMadeBetweenThem) {
  batch.begin();
  batch.putTx(tx("p1"));
  runToEnd(batch.flush(true));
  transactions.erase(transactions.begin());
  batch.putTx(tx("p1", 2));
  batch.putTx(tx("t3", 9));
  runToEnd(batch.flush(true));
  transactions.push_back(tx("local"));
  batch.putTx(tx("t2", 4));
  batch.putTx(tx("p2"));
  runToEnd(batch.flush());
  EXPECT_EQ(idsOf(transactions), (std::vector<std::string>{"t2:4", "t3:9", "p1:2", "local:1", "p2:1"}));
  EXPECT_EQ(idsOf(written), (std::vector<std::string>{"p1:1", "p1:2", "t3:9", "t2:4", "p2:1"}));
}

// Room made for a large pull moves the list once; the index still finds every
// entry in its new place.
TEST_F(PullBatchTest, RoomMadeForWhatIsToComeKeepsEveryEntryFound) {
  batch.begin();
  batch.putTx(tx("p1"));
  batch.expect(5000);
  EXPECT_GE(transactions.capacity(), 5004u);
  const Tx* before = transactions.data();
  batch.putTx(tx("t2", 7));
  for (int i = 0; i < 5000; ++i) batch.putTx(tx("n" + std::to_string(i)));
  EXPECT_EQ(transactions.data(), before) << "nothing grew the list again";
  batch.putTx(tx("p1", 3));
  ASSERT_NE(batch.findTx("b1", "n4999"), nullptr);
  EXPECT_EQ(batch.findTx("b1", "t2")->amountCents, 7);
  EXPECT_EQ(transactions.size(), 5004u);
  EXPECT_EQ(transactions[3].amountCents, 3);
}

// A large list is not moved for room: a pull reading again the entries it holds
// replaces them in place, and one that does add grows the list as it goes.
TEST_F(PullBatchTest, ALargeListIsNotMovedForRoomAndStillTakesNewEntries) {
  for (int i = 0; i < 3000; ++i) transactions.push_back(tx("h" + std::to_string(i)));
  transactions.shrink_to_fit();
  batch.begin();
  const Tx* before = transactions.data();
  batch.expect(3000);
  EXPECT_EQ(transactions.data(), before) << "the held entries were not moved";
  for (int i = 0; i < 3000; ++i) batch.putTx(tx("h" + std::to_string(i), 2));
  EXPECT_EQ(transactions.data(), before) << "a re-read replaces in place";
  batch.putTx(tx("n1", 5));
  ASSERT_NE(batch.findTx("b1", "h2999"), nullptr);
  EXPECT_EQ(batch.findTx("b1", "h2999")->amountCents, 2);
  EXPECT_EQ(batch.findTx("b1", "n1")->amountCents, 5);
  EXPECT_EQ(transactions.size(), 3004u);
}

// A large list is indexed a slice at a time with the event loop running between;
// what the list went through meanwhile must not steer a put onto another entry.
TEST_F(PullBatchTest, AListChangedWhileIndexedInTurnsTakesPutsOnTheirOwnEntries) {
  const std::pair<const char*, std::function<void(std::vector<Tx>&)>> changes[] = {
      {"nothing", [](std::vector<Tx>&) {}},
      {"an entry posted", [](std::vector<Tx>& list) { list.push_back(tx("local")); }},
      {"the first entry deleted", [](std::vector<Tx>& list) { list.erase(list.begin()); }},
      {"the list replaced", [](std::vector<Tx>& list) { list = std::vector<Tx>(list.rbegin(), list.rend()); }},
  };
  ensureStateTestApp();
  for (const auto& [what, change] : changes) {
    std::vector<Tx> list;
    for (int i = 0; i < 10000; ++i) list.push_back(tx("h" + std::to_string(i)));
    PullBatchWriter writer{list, hooks()};
    writer.begin();
    ASSERT_TRUE(writer.wantsIndex()) << what;
    QTimer::singleShot(0, [&list, &change] { change(list); });
    runToEnd(writer.indexInTurns());
    EXPECT_FALSE(writer.wantsIndex()) << what;
    const std::size_t size = list.size();
    writer.putTx(tx("h5000", 7));
    writer.putTx(tx("h9999", 8));
    EXPECT_EQ(list.size(), size) << what;
    for (const auto& [id, amount] : {std::pair{"h5000", 7}, std::pair{"h9999", 8}}) {
      const auto held = std::count_if(list.begin(), list.end(), [&](const Tx& t) { return t.id == id; });
      EXPECT_EQ(held, 1) << what << " " << id;
      ASSERT_NE(writer.findTx("b1", id), nullptr) << what;
      EXPECT_EQ(writer.findTx("b1", id)->amountCents, amount) << what << " " << id;
    }
  }
}

// The entries a failed write took are back in the batch for the next flush,
// but not over an entry put again while the write was on its way.
TEST_F(PullBatchTest, AFailedWriteLeavesItsEntriesForTheNextFlush) {
  batch.begin();
  batch.putTx(tx("t4", 3));
  batch.putTx(tx("t5"));
  failWrites = 1;
  duringWrite = [&] { batch.putTx(tx("t4", 7)); };
  EXPECT_THROW(runToEnd(batch.flush(true)), SyncLocked);
  EXPECT_TRUE(written.empty());
  runToEnd(batch.flush(true));
  EXPECT_EQ(idsOf(written), (std::vector<std::string>{"t4:7", "t5:1"}));
}

// Entries written before a later step of the flush failed are not written again.
TEST_F(PullBatchTest, EntriesWrittenBeforeTheBookFailedAreNotWrittenAgain) {
  batch.begin();
  batch.putTx(tx("t4", 3));
  batch.markDirty("b1");
  failBooks = 1;
  EXPECT_THROW(runToEnd(batch.flush(true)), SyncLocked);
  runToEnd(batch.flush(true));
  EXPECT_EQ(idsOf(written), std::vector<std::string>{"t4:3"});
  EXPECT_EQ(booksWritten, std::vector<std::string>{"b1"});
}

TEST_F(PullBatchTest, TheLockEngagingMidPullFailsTheFlushAndKeepsTheBatch) {
  batch.begin();
  batch.putTx(tx("t4"));
  batch.markDirty("b1");
  locked = true;
  EXPECT_THROW(runToEnd(batch.flush(true)), SyncLocked);
  EXPECT_TRUE(written.empty()) << "nothing is written while locked";
  locked = false;
  runToEnd(batch.flush(true));
  EXPECT_EQ(idsOf(written), std::vector<std::string>{"t4:1"}) << "the same entries are written at the next flush";
  EXPECT_EQ(booksWritten, std::vector<std::string>{"b1"});
  EXPECT_TRUE(batch.isOpen());
  written.clear();
  runToEnd(batch.flush());
  EXPECT_TRUE(written.empty()) << "a flushed entry is written once";
}

TEST_F(PullBatchTest, AnEntryReplacedWhileItsFlushWritesStaysForTheNextFlush) {
  batch.begin();
  batch.putTx(tx("t4", 1));
  batch.putTx(tx("t5", 1));
  duringWrite = [&] { batch.putTx(tx("t4", 2)); };
  runToEnd(batch.flush(true));
  EXPECT_EQ(idsOf(written), (std::vector<std::string>{"t4:1", "t5:1"}));
  written.clear();
  runToEnd(batch.flush(true));
  EXPECT_EQ(idsOf(written), std::vector<std::string>{"t4:2"}) << "the later version is not taken for written";
}

// An entry edited after it was pulled, while its page waits to be written, has
// written its edit already: the page writes the entry as it stands, never the
// pulled copy over the edit.
TEST_F(PullBatchTest, AnEntryEditedBeforeItsPageIsWrittenIsWrittenAsEdited) {
  batch.begin();
  batch.putTx(tx("t1", 4));
  batch.putTx(tx("t5", 6));
  for (Tx& each : transactions) {
    if (each.id == "t1" || each.id == "t5") each.amountCents += 10;
  }
  transactions.front().note = "edited";
  runToEnd(batch.flush(true));
  EXPECT_EQ(idsOf(written), (std::vector<std::string>{"t1:14", "t5:16"}));
  EXPECT_EQ(written.front().note, "edited");
  written.clear();
  batch.putTx(tx("t2", 3));
  runToEnd(batch.flush());
  EXPECT_EQ(idsOf(written), std::vector<std::string>{"t2:3"}) << "an entry left as pulled is written as pulled";
}

// The next page is applied while a page is written: a book it marks changed
// meanwhile is written again at the next flush, whether or not the write
// that was under way read the book before the change.
TEST_F(PullBatchTest, ABookChangedWhileItsFlushWritesIsWrittenAgainAtTheNextFlush) {
  batch.begin();
  batch.putTx(tx("t4"));
  batch.markDirty("b1");
  duringWrite = [&] { batch.markDirty("b1"); };
  runToEnd(batch.flush(true));
  EXPECT_EQ(booksWritten, std::vector<std::string>{"b1"});
  runToEnd(batch.flush(true));
  EXPECT_EQ(booksWritten, (std::vector<std::string>{"b1", "b1"}));
  runToEnd(batch.flush(true));
  EXPECT_EQ(booksWritten.size(), 2u) << "a book written since its last change is not written again";
}

TEST(PullProtect, RepairsDoNotProtectAndCatalogEditsReplaceTheCatalog) {
  const std::vector<std::string> queue = {"tx:1", "tx:2", "catalog", "header"};
  EXPECT_EQ(PullBatchWriter::protectFor(queue, {"tx:2"}, std::nullopt),
            (std::set<std::string>{"catalog", "header", "tx:1"}));
  EXPECT_EQ(PullBatchWriter::protectFor(queue, {}, std::set<std::string>{"catalog/categories/c1"}),
            (std::set<std::string>{"catalog/categories/c1", "tx:1", "tx:2"}));
}

}  // namespace
}  // namespace voma::tests
