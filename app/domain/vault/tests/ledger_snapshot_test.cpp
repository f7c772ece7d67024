// A book's ledger snapshot: rows written after it are read on top, rows gone
// since are not brought back, a snapshot that does not open is discarded, a
// removal under way keeps one from landing, and nothing in it is plain on disk.
#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "domain/records/tx_text_reader.h"
#include "domain/tests/run_task.h"
#include "domain/vault/ledger_snapshot.h"
#include "domain/vault/ledger_snapshot_write.h"
#include "domain/vault/snapshot_reading.h"
#include "domain/vault/snapshot_shelf.h"
#include "domain/vault/sqlite_db.h"
#include "domain/vault/tests/temp_vault_fixture.h"

namespace voma {
namespace {
using test::runTask;

const Bytes kBookKey(32, 0x42);
const Bytes kOtherKey(32, 0x01);
const std::string kBook = "book-snap";
const std::string kNote = "lunch-with-a-rare-word-zebrafinch";
constexpr int kCount = 4500;  // four boxes and a part

using Amounts = std::vector<std::pair<std::string, std::int64_t>>;

template <class Tally>
Amounts amountsOf(const OpenedRows<Tx, Tally>& opened) {
  Amounts amounts;
  for (const Tx& tx : opened.rows) amounts.emplace_back(tx.id, tx.amountCents);
  return amounts;
}

// The ids of the records a tally took, in the order it holds them.
struct IdTally {
  std::vector<std::string> ids;
  void take(Tx& tx) { ids.push_back(tx.id); }
  void join(IdTally&& next) { ids.insert(ids.end(), next.ids.begin(), next.ids.end()); }
};

std::vector<std::string> idsOf(const std::vector<Tx>& rows) {
  std::vector<std::string> ids;
  for (const Tx& tx : rows) ids.push_back(tx.id);
  return ids;
}

std::string bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Json txJson(const std::string& id, std::int64_t amount) {
  Tx tx;
  tx.id = id;
  tx.amountCents = amount;
  tx.note = kNote;
  return tx.toJson();
}

class LedgerSnapshotTest : public test::TempVaultTest {
 protected:
  void SetUp() override {
    TempVaultTest::SetUp();
    store_ = openStore();
    std::vector<PayloadItem> items;
    for (int i = 0; i < kCount; ++i) items.push_back({"t-" + std::to_string(i), txJson("t-" + std::to_string(i), i)});
    store_->putPayloadBatch(kBookKey, kBook, items, 0);
  }

  std::filesystem::path snapshotFile() const { return store_->snapshots()->fileOf(kBook); }

  SharedListing listed() { return runTask(store_->listRows(kBook, std::vector<std::string>{"tx"})).front(); }

  SnapshotOpening<Tx, IdTally> openWithSnapshot(SharedListing listing = {}) {
    if (!listing) listing = listed();
    return runTask(openRowsWithSnapshot<Tx, TxTextReader, IdTally>(kBookKey, std::move(listing), store_->snapshots()));
  }

  // The rows as the vault alone gives them: what every opening must give.
  OpenedRows<Tx> openFromRows() { return runTask(openRowsAside<Tx, TxTextReader>(kBookKey, listed())); }

  std::unique_ptr<BookStore> store_;
};

TEST_F(LedgerSnapshotTest, OpensFromTheSnapshotWithLaterWritesOnTop) {
  struct Change {
    const char* name;
    std::function<void(BookStore&)> write;
    std::function<void(const Amounts&)> check;
    bool readBetween = false;  // a row is read from the vault between entries of the snapshot
  };
  const auto has = [](const Amounts& rows, const std::string& id) {
    return std::count_if(rows.begin(), rows.end(), [&](const auto& row) { return row.first == id; });
  };
  const std::vector<Change> changes{
      {"nothing", [](BookStore&) {}, [](const Amounts&) {}},
      // The last row removed outright and stored again takes the place it left:
      // only its nonce tells it apart.
      {"the last row stored anew in its place",
       [](BookStore& store) {
         SqliteDb db(store.vaultPath(), SqliteDb::Mode::readWriteCreate);
         db.prepare("DELETE FROM blobs WHERE book_id = ? AND id = ?").bind(1, kBook).bind(2, "t-4499").run();
         store.putPayload(kBookKey, kBook, "t-4499", "tx", txJson("t-4499", 5151), 9002);
       },
       [&](const Amounts& rows) { EXPECT_EQ(rows.back(), (std::pair<std::string, std::int64_t>{"t-4499", 5151})); }},
      {"an edit",
       [](BookStore& store) { store.putPayload(kBookKey, kBook, "t-5", "tx", txJson("t-5", 777777), 9000); },
       [&](const Amounts& rows) {
         EXPECT_EQ(rows.back(), (std::pair<std::string, std::int64_t>{"t-5", 777777}));
         EXPECT_EQ(has(rows, "t-5"), 1);
       }},
      {"a deletion",
       [](BookStore& store) { store.putPayload(kBookKey, kBook, "t-4100", "tx", Json::object(), 9000, true); },
       [&](const Amounts& rows) { EXPECT_EQ(has(rows, "t-4100"), 0); }},
      {"the same text written again",
       [](BookStore& store) { store.putPayload(kBookKey, kBook, "t-9", "tx", txJson("t-9", 9), 9000); },
       [&](const Amounts& rows) { EXPECT_EQ(rows.back().first, "t-9"); }},
      {"a new row", [](BookStore& store) { store.putPayload(kBookKey, kBook, "t-new", "tx", txJson("t-new", -1), 9000); },
       [&](const Amounts& rows) { EXPECT_EQ(has(rows, "t-new"), 1); }},
      {"a deleted row written again",
       [](BookStore& store) { store.putPayload(kBookKey, kBook, "t-4100", "tx", txJson("t-4100", 4242), 9001); },
       [&](const Amounts& rows) { EXPECT_EQ(rows.back(), (std::pair<std::string, std::int64_t>{"t-4100", 4242})); }},
      // A row in the middle given its old place back (as renumbering places may do):
      // it is read from the vault in the middle, and the entries around it still count.
      // Last: every opening after it would read that row in the middle too.
      {"a middle row stored anew in its place",
       [](BookStore& store) {
         SqliteDb db(store.vaultPath(), SqliteDb::Mode::readWriteCreate);
         std::int64_t old = 0;
         {
           auto place = db.prepare("SELECT rowid FROM blobs WHERE book_id = ? AND id = ?");
           place.bind(1, kBook).bind(2, "t-2000");
           ASSERT_TRUE(place.step());
           old = place.integer(0);
         }
         db.prepare("DELETE FROM blobs WHERE book_id = ? AND id = ?").bind(1, kBook).bind(2, "t-2000").run();
         store.putPayload(kBookKey, kBook, "t-2000", "tx", txJson("t-2000", 6262), 9003);
         db.prepare("UPDATE blobs SET rowid = ? WHERE book_id = ? AND id = ?").bind(1, old).bind(2, kBook).bind(3, "t-2000").run();
       },
       [&](const Amounts& rows) {
         const auto at = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.first == "t-2000"; });
         ASSERT_TRUE(at != rows.begin() && at != rows.end());
         EXPECT_EQ(at->second, 6262);
         EXPECT_EQ(std::prev(at)->first, "t-1999");
         EXPECT_EQ(std::next(at)->first, "t-2001");
       },
       true},
  };
  // The changes pile up: each opening sees every change before it on top of one snapshot.
  ASSERT_TRUE(runTask(store_->writeLedgerSnapshot(kBookKey, kBook)));
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    change.write(*store_);
    const SnapshotOpening<Tx, IdTally> opened = openWithSnapshot();
    EXPECT_TRUE(opened.snapshotUsed);
    EXPECT_LE(opened.fromRows, 6u);  // at most the rows the changes wrote
    const Amounts rows = amountsOf(opened.opened);
    EXPECT_EQ(rows, amountsOf(openFromRows()));
    change.check(rows);
    // Taken where the entries are read, and again of a box some of whose entries went.
    EXPECT_EQ(opened.tallied, !change.readBetween);
    if (opened.tallied) EXPECT_EQ(opened.opened.tally.ids, idsOf(opened.opened.rows));
  }
}

// The list an opening reads is made with room for the records its owner adds
// later, so that the first of them does not move every record read.
TEST_F(LedgerSnapshotTest, TheListReadHasTheRoomAskedFor) {
  constexpr std::size_t kRoom = 4096;  // more than the snapshot's unused slots
  struct Opening {
    const char* name;
    std::function<void(BookStore&)> before;
  };
  const auto writeSnapshot = [](BookStore& store) { ASSERT_TRUE(runTask(store.writeLedgerSnapshot(kBookKey, kBook))); };
  const std::vector<Opening> openings{
      {"from the rows alone", [](BookStore&) {}},
      {"from the snapshot", writeSnapshot},
      {"from the snapshot with a new row on top",
       [&](BookStore& store) {
         writeSnapshot(store);
         store.putPayload(kBookKey, kBook, "t-new", "tx", txJson("t-new", -1), 9000);
       }},
      {"from the snapshot with a row gone between its entries",
       [&](BookStore& store) {
         writeSnapshot(store);
         store.putPayload(kBookKey, kBook, "t-2000", "tx", Json::object(), 9000, true);
       }},
  };
  for (const Opening& opening : openings) {
    SCOPED_TRACE(opening.name);
    store_->snapshots()->discard(kBook);
    opening.before(*store_);
    const std::vector<Tx> rows =
        runTask(openRowsWithSnapshot<Tx, TxTextReader>(kBookKey, listed(), store_->snapshots(), {}, {}, kRoom))
            .opened.rows;
    EXPECT_EQ(idsOf(rows), idsOf(openFromRows().rows));
    EXPECT_GE(rows.capacity(), rows.size() + kRoom);
  }
}

TEST_F(LedgerSnapshotTest, ASnapshotThatDoesNotOpenIsDiscardedAndTheRowsRead) {
  // The same rows stored as other books, one under another key.
  std::vector<PayloadItem> items;
  for (int i = 0; i < kCount; ++i) items.push_back({"t-" + std::to_string(i), txJson("t-" + std::to_string(i), i)});
  store_->putPayloadBatch(kOtherKey, "book-twin", items, 0);
  store_->putPayloadBatch(kBookKey, "book-copy", items, 0);
  const auto snapshotOf = [&](const Bytes& key, const std::string& book) {
    EXPECT_TRUE(runTask(store_->writeLedgerSnapshot(key, book)));
    return bytesOf(store_->snapshots()->fileOf(book));
  };
  struct Damage {
    const char* name;
    std::function<std::string(std::string)> apply;
  };
  const std::vector<Damage> damages{
      {"a flipped byte",
       [](std::string bytes) {
         bytes[bytes.size() / 2] ^= 0x20;
         return bytes;
       }},
      {"cut short", [](std::string bytes) { return bytes.substr(0, bytes.size() - 100); }},
      {"no end mark", [](std::string bytes) { return bytes.substr(0, bytes.size() - 4); }},
      {"its first box left out",
       [](std::string bytes) {
         const std::size_t first = 23;  // after the header line
         std::size_t length = 0;
         for (int at = 3; at >= 0; --at) length = length << 8 | static_cast<unsigned char>(bytes[first + at]);
         return bytes.erase(first, 4 + length);
       }},
      {"empty", [](const std::string&) { return std::string(); }},
      {"another book's under another key", [&](const std::string&) { return snapshotOf(kOtherKey, "book-twin"); }},
      {"another book's under the same key", [&](const std::string&) { return snapshotOf(kBookKey, "book-copy"); }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    const std::string bytes = damage.apply(snapshotOf(kBookKey, kBook));
    std::ofstream(snapshotFile(), std::ios::binary | std::ios::trunc) << bytes;
    const SnapshotOpening<Tx, IdTally> opened = openWithSnapshot();
    EXPECT_TRUE(!opened.snapshotUsed || opened.snapshotDamaged);
    EXPECT_GT(opened.fromRows, 0u);
    EXPECT_EQ(opened.opened.rows.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(amountsOf(opened.opened), amountsOf(openFromRows()));
    EXPECT_FALSE(std::filesystem::exists(snapshotFile()));
  }
}

TEST_F(LedgerSnapshotTest, RowsThatDoNotOpenOrReadAreNamedAsFromTheRows) {
  store_->putPayload(kOtherKey, kBook, "t-3", "tx", txJson("t-3", 3), 9000);
  Json notATx = txJson("t-8", 8);
  notATx["amountCents"] = 1.5;
  store_->putPayload(kBookKey, kBook, "t-8", "tx", notATx, 9001);
  ASSERT_TRUE(runTask(store_->writeLedgerSnapshot(kBookKey, kBook)));
  const SnapshotOpening<Tx, IdTally> opened = openWithSnapshot();
  const OpenedRows<Tx> fromRows = openFromRows();
  EXPECT_TRUE(opened.snapshotUsed);
  EXPECT_EQ(opened.opened.unopened, std::vector<std::string>{"t-3"});
  EXPECT_EQ(opened.opened.unreadable, fromRows.unreadable);
  EXPECT_EQ(amountsOf(opened.opened), amountsOf(fromRows));
}

// Rows listed before the book had a snapshot carry no ids and nonces to match
// its entries against: a snapshot that lands meanwhile waits for the next opening.
TEST_F(LedgerSnapshotTest, RowsListedBeforeTheSnapshotLandedAreReadFromTheVault) {
  const SharedListing before = listed();
  EXPECT_FALSE(before->hasMarks());
  ASSERT_TRUE(runTask(store_->writeLedgerSnapshot(kBookKey, kBook)));
  EXPECT_TRUE(listed()->hasMarks());
  const SnapshotOpening<Tx, IdTally> opened = openWithSnapshot(before);
  EXPECT_FALSE(opened.snapshotUsed);
  EXPECT_EQ(opened.fromRows, static_cast<std::size_t>(kCount));
  EXPECT_EQ(amountsOf(opened.opened), amountsOf(openFromRows()));
  EXPECT_EQ(opened.opened.tally.ids, idsOf(opened.opened.rows));
}

TEST_F(LedgerSnapshotTest, IsSealedWithTheBookKeyForThisBookOnly) {
  ASSERT_TRUE(runTask(store_->writeLedgerSnapshot(kBookKey, kBook)));
  const std::string bytes = bytesOf(snapshotFile());
  EXPECT_EQ(bytes.find(kNote), std::string::npos);
  EXPECT_EQ(bytes.find("t-4499"), std::string::npos);
  const auto file = store_->snapshots()->open(kBook);
  ASSERT_TRUE(file);
  const auto boxes = snapshotBoxes(
      [&](std::uint64_t offset, std::span<unsigned char> into) { return file->readAt(offset, into); }, file->size());
  ASSERT_TRUE(boxes);
  ASSERT_EQ(boxes->size(), 5u);
  const auto opens = [&](const Bytes& key, const std::string& book, std::size_t box, std::size_t index) {
    std::vector<unsigned char> buffer((*boxes)[box].length);
    std::vector<SnapshotEntry> entries;
    return file->readAt((*boxes)[box].offset, buffer) && openSnapshotBox(key, book, buffer, index, entries) &&
           !entries.empty();
  };
  EXPECT_TRUE(opens(kBookKey, kBook, 1, 1));
  EXPECT_FALSE(opens(kBookKey, "book-other", 1, 1)) << "bound to its book";
  EXPECT_FALSE(opens(kBookKey, kBook, 1, 0)) << "bound to its place";
  EXPECT_FALSE(opens(kOtherKey, kBook, 1, 1));
}

TEST_F(LedgerSnapshotTest, ARemovalWhileItIsWrittenKeepsItFromLanding) {
  SnapshotShelf& shelf = *store_->snapshots();
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "every book" : "the book");
    const SnapshotShelf::Ticket ticket = shelf.ticket(kBook);
    if (all) {
      shelf.dropAll();
    } else {
      shelf.drop(kBook);
    }
    EXPECT_FALSE(writeLedgerSnapshot(store_->vaultPath(), shelf, ticket, kBookKey));
    EXPECT_FALSE(std::filesystem::exists(snapshotFile()));
    EXPECT_TRUE(writeLedgerSnapshot(store_->vaultPath(), shelf, shelf.ticket(kBook), kBookKey));
  }
  runTask(store_->deleteBook(kBook));
  EXPECT_FALSE(std::filesystem::exists(snapshotFile()));
  ASSERT_TRUE(runTask(store_->writeLedgerSnapshot(kBookKey, kBook)));
  store_->wipeAll();
  EXPECT_FALSE(std::filesystem::exists(snapshotFile()));
}

}  // namespace
}  // namespace voma
