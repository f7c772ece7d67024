// Opening a book's rows into records across workers: stored order, the rows that
// do not open or do not read, and the progress the opening shows.
#include <gtest/gtest.h>

#include <QPromise>
#include <QTemporaryDir>

#include <algorithm>

#include "domain/crypto/memory_secret_store.h"
#include "domain/records/tx_text_reader.h"
#include "domain/tests/run_task.h"
#include "domain/vault/row_reading.h"
#include "domain/vault/tests/temp_vault_fixture.h"

namespace voma {
namespace {
using test::runTask;

const Bytes kBookKey(32, 0x42);
const Bytes kOtherKey(32, 0x01);

class RowReadingTest : public test::TempVaultTest {
 protected:
  void SetUp() override {
    TempVaultTest::SetUp();
    store_ = openStore();
  }

  // Transactions t-0 … t-(count-1) of the book, where t-<damaged> is sealed with
  // another key, t-<damaged+1> is not a transaction and t-<damaged+2> no object.
  void storeBook(const std::string& book, int count, int damaged) {
    std::vector<PayloadItem> items;
    for (int i = 0; i < count; ++i) {
      Tx tx;
      tx.id = "t-" + std::to_string(i);
      tx.amountCents = i;
      Json payload = tx.toJson();
      if (i == damaged + 1) payload["amountCents"] = 1.5;
      if (i == damaged + 2) payload = Json::array();
      items.push_back({"t-" + std::to_string(i), payload});
    }
    store_->putPayloadBatch(kBookKey, book, items, 0);
    const std::string id = "t-" + std::to_string(damaged);
    store_->putPayload(kOtherKey, book, id, "tx", Json::object(), 9000);
    store_->putPayload(kBookKey, book, "t-gone", "tx", Json::object(), 9001, true);
  }

  SharedListing listed(const std::string& book) {
    return runTask(store_->listRows(book, std::vector<std::string>{"tx"})).front();
  }

  OpenedRows<Tx> open(const std::string& book, std::vector<std::int64_t>* progress = nullptr) {
    SharedListing rows = listed(book);
    const auto total = static_cast<std::int64_t>(store_->payloadIds(book, "tx").size());
    return runTask(openRowsAside<Tx, TxTextReader>(kBookKey, std::move(rows),
                                                   [&](std::int64_t done, std::int64_t all) {
                                                     if (progress) progress->push_back(done);
                                                     EXPECT_EQ(all, total);
                                                   }));
  }

  std::unique_ptr<BookStore> store_;
};

TEST_F(RowReadingTest, KeepsStoredOrderAndNamesTheRowsLeftOut) {
  // Inline below 80 rows; from 80 in chunks, and with the damage on a chunk's edge.
  for (const auto& [count, damaged] : {std::pair{20, 3}, std::pair{3000, 254}}) {
    const std::string book = "b" + std::to_string(count);
    SCOPED_TRACE(book);
    storeBook(book, count, damaged);
    const OpenedRows<Tx> opened = open(book);
    // The row sealed again with another key was written last: it is last in stored order.
    EXPECT_EQ(opened.unopened, (std::vector<std::string>{"t-" + std::to_string(damaged + 2),
                                                         "t-" + std::to_string(damaged)}));
    EXPECT_EQ(opened.unreadable, std::vector<std::string>{"t-" + std::to_string(damaged + 1)});
    ASSERT_EQ(opened.rows.size(), static_cast<std::size_t>(count - 3));
    std::int64_t last = -1;
    for (const Tx& tx : opened.rows) {
      EXPECT_EQ(tx.id, "t-" + std::to_string(tx.amountCents));
      EXPECT_GT(tx.amountCents, last) << "stored order";
      last = tx.amountCents;
    }
  }
}

// The vault lists a book's rows by id; they are read in stored order whether the
// book's places lie close together or far apart among another book's.
TEST_F(RowReadingTest, RowsAmongAnotherBooksComeInStoredOrder) {
  for (const int otherPerBlock : {10, 90}) {
    const std::string book = "mixed" + std::to_string(otherPerBlock);
    SCOPED_TRACE(book);
    std::int64_t rev = 0;
    for (int block = 0; block < 10; ++block) {
      std::vector<PayloadItem> mine, others;
      for (int i = block * 10; i < block * 10 + 10; ++i) {
        Tx tx;
        tx.id = "t-" + std::to_string(i);
        tx.amountCents = i;
        mine.push_back({tx.id, tx.toJson()});
      }
      for (int i = 0; i < otherPerBlock; ++i) {
        others.push_back({"o-" + std::to_string(block) + "-" + std::to_string(i), Json::object()});
      }
      rev = store_->putPayloadBatch(kBookKey, book, mine, rev);
      store_->putPayloadBatch(kBookKey, book + "-other", others, 0);
    }
    const OpenedRows<Tx> opened = open(book);
    ASSERT_EQ(opened.rows.size(), 100u);
    for (std::size_t at = 0; at < opened.rows.size(); ++at) {
      EXPECT_EQ(opened.rows[at].amountCents, static_cast<std::int64_t>(at));
    }
  }
}

TEST_F(RowReadingTest, ProgressStartsAtZeroRisesAndEndsAtTheTotal) {
  for (const int count : {5, 3000}) {
    const std::string book = "b" + std::to_string(count);
    SCOPED_TRACE(book);
    storeBook(book, count, 1);
    std::vector<std::int64_t> progress;
    open(book, &progress);
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), count);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    if (count > 80) {
      EXPECT_GT(progress.size(), 3u) << "chunks report as they finish";
    }
  }
}

std::vector<std::pair<std::string, std::int64_t>> amountsOf(const OpenedRows<Tx>& opened) {
  std::vector<std::pair<std::string, std::int64_t>> amounts;
  for (const Tx& tx : opened.rows) amounts.emplace_back(tx.id, tx.amountCents);
  return amounts;
}

// An edit stores the row again in a new place, after every place listed before:
// chunks read by place would lose it if the reading did not notice the write.
TEST_F(RowReadingTest, RowsWrittenAfterTheListingAreReadAsTheyAreNow) {
  for (const int count : {20, 3000}) {
    const std::string book = "b" + std::to_string(count);
    SCOPED_TRACE(book);
    storeBook(book, count, 1);
    SharedListing rows = listed(book);
    Tx edited;
    edited.id = "t-5";
    edited.amountCents = 999999;
    store_->putPayload(kBookKey, book, edited.id, "tx", edited.toJson(), 9100);
    store_->putPayload(kBookKey, book, "t-7", "tx", Json::object(), 9101, true);
    const OpenedRows<Tx> opened = runTask(openRowsAside<Tx, TxTextReader>(kBookKey, std::move(rows)));
    const auto amounts = amountsOf(opened);
    EXPECT_EQ(amounts.back(), (std::pair<std::string, std::int64_t>{"t-5", 999999}));
    EXPECT_EQ(std::count_if(amounts.begin(), amounts.end(), [](const auto& row) { return row.first == "t-5"; }), 1);
    EXPECT_TRUE(std::none_of(amounts.begin(), amounts.end(), [](const auto& row) { return row.first == "t-7"; }));
    EXPECT_EQ(amounts, amountsOf(open(book)));
  }
}

// Writes that keep coming while the chunks are read end in one reading in one
// statement, which holds every write made before it.
TEST_F(RowReadingTest, KeepsUpWithWritesThatKeepComing) {
  const std::string book = "busy";
  storeBook(book, 3000, 1);
  SharedListing rows = listed(book);
  int writes = 0;
  const auto writeWhenDone = [&](std::int64_t done, std::int64_t total) {
    if (done != total || writes == 2) return;
    Tx edited;
    edited.id = "t-" + std::to_string(10 + writes);
    edited.amountCents = 500000 + writes;
    store_->putPayload(kBookKey, book, edited.id, "tx", edited.toJson(), 9200 + writes);
    ++writes;
  };
  const OpenedRows<Tx> opened = runTask(openRowsAside<Tx, TxTextReader>(kBookKey, std::move(rows), writeWhenDone));
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(amountsOf(opened), amountsOf(open(book)));
}

// The ids a chunk took, joined in order.
struct IdTally {
  std::vector<std::string> ids;
  void take(Tx& tx) { ids.push_back(tx.id); }
  void join(IdTally&& next) { ids.insert(ids.end(), next.ids.begin(), next.ids.end()); }
};

// The tally holds each record kept once, in stored order: also when the rows
// are read again after a write, whose first reading it must forget.
TEST_F(RowReadingTest, ATallyTakesTheRecordsKeptInTheirOrder) {
  for (const int count : {20, 3000}) {
    const std::string book = "b" + std::to_string(count);
    SCOPED_TRACE(book);
    storeBook(book, count, 1);
    int writes = 0;
    const auto writeOnce = [&](std::int64_t done, std::int64_t total) {
      if (done != total || writes == 1) return;
      Tx edited;
      edited.id = "t-5";
      edited.amountCents = 777777;
      store_->putPayload(kBookKey, book, edited.id, "tx", edited.toJson(), 9300);
      ++writes;
    };
    const OpenedRows<Tx, IdTally> opened =
        runTask(openRowsAside<Tx, TxTextReader, IdTally>(kBookKey, listed(book), writeOnce));
    std::vector<std::string> kept;
    for (const Tx& tx : opened.rows) kept.push_back(tx.id);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(opened.rows.size(), static_cast<std::size_t>(count - 3));
    EXPECT_EQ(opened.tally.ids, kept);
  }
}

// A span read before the places are made keeps its records aside and hands them
// over with their places; read after, it writes them into their places itself.
TEST_F(RowReadingTest, ASpanReadBeforeItsPlacesHandsItsRecordsOver) {
  // t-150 sealed again with another key goes last: place p holds t-p below 150, t-(p+1) from there.
  storeBook("late", 300, 150);
  const SharedListing listing = listed("late");
  const std::vector<RowSpan> spans = listing->spans(128);
  ASSERT_GE(spans.size(), 2u);
  const RowSpan& second = spans[1];
  const std::size_t firstPlace = spans[0].rows;
  for (const bool madeBefore : {false, true}) {
    SCOPED_TRACE(madeBefore ? "places made before the read" : "places made after it");
    QPromise<std::shared_ptr<RowPlaces<Tx>>> making;
    making.start();
    const auto places = std::make_shared<RowPlaces<Tx>>(listing->size());
    if (madeBefore) {
      making.addResult(places);
      making.finish();
    }
    SpanRead<Tx, NoTally<Tx>> read =
        openListedSpan<Tx, TxTextReader>(kBookKey, *listing, second, making.future(), firstPlace);
    if (madeBefore) {
      EXPECT_TRUE(read.aside.empty());
    } else {
      EXPECT_FALSE(read.aside.empty());
      EXPECT_TRUE(std::none_of(places->filled.begin(), places->filled.end(), [](unsigned char f) { return f; }));
      read.moveAsideInto(*places);
    }
    std::vector<std::pair<std::size_t, std::string>> placed, expected;
    for (std::size_t at = 0; at < places->rows.size(); ++at) {
      if (places->filled[at]) placed.emplace_back(at, places->rows[at].id);
    }
    for (std::size_t at = firstPlace; at < firstPlace + second.rows; ++at) {
      const std::size_t number = at < 150 ? at : at + 1;
      if (number != 151 && number != 152) expected.emplace_back(at, "t-" + std::to_string(number));
    }
    EXPECT_EQ(placed, expected);
    EXPECT_EQ(read.opened.unopened, std::vector<std::string>{"t-152"});
    EXPECT_EQ(read.opened.unreadable, std::vector<std::string>{"t-151"});
  }
}

TEST_F(RowReadingTest, ABookWithoutRowsReportsNothing) {
  SharedListing rows = listed("none");
  EXPECT_TRUE(rows->empty());
  const OpenedRows<Tx> opened =
      runTask(openRowsAside<Tx>(kBookKey, rows, [](std::int64_t, std::int64_t) { FAIL(); }));
  EXPECT_TRUE(opened.rows.empty() && opened.unopened.empty() && opened.unreadable.empty());
}

}  // namespace
}  // namespace voma
