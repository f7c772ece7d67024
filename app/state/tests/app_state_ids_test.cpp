// Minting ids: the counter lifts over every numbered id in memory, cheaply.
#include <algorithm>
#include <chrono>
#include <optional>
#include <regex>

#include "state/identifiers.h"
#include "state/tx_id_scan.h"
#include "state/tests/state_fixture.h"

namespace voma::tests {
namespace {

// A device without a sync identity yet: minted ids carry no device id.
class IdsTest : public StateFixture {
 protected:
  // Runs before a test body calls loadState, so the states of these tests load with the offline
  // object already in place.
  void SetUp() override {
    StateFixture::SetUp();
    stateCloud = std::make_shared<OfflineCloudSync>();
  }
};

Tx txWithId(const std::string& id) { return Tx::fromJson(Json{{"id", id}, {"bookId", "b1"}, {"happenedAt", 0}}); }

TEST_F(IdsTest, AFreshStateStartsAtOneHundredAndStoresTheNextNumber) {
  AppState& s = loadState();
  EXPECT_EQ(s.nextId("tx"), "tx-100");
  // The catalog write is only queued by the mint and has to run out before the preference is read.
  // What is stored is the next free number, 101, not the last one used.
  runToEnd(s.flushPendingWrites());
  EXPECT_EQ(Json::parse(pref("book_catalog").toStdString())["seq"], 101);
  s.device.deviceId = "d0123456789abcdef";
  EXPECT_EQ(s.nextId("rec"), "rec-101-d0123456789abcdef");
  s.device.deviceId = "d0123456";  // seven digits: no device id
  EXPECT_EQ(s.nextId("f"), "f-102");
}

TEST_F(IdsTest, TheCounterLiftsOverNumberedIdsAnywhereInMemory) {
  struct Case {
    const char* what;
    std::function<void(AppState&, AppStateTestAccess&)> put;
    std::int64_t seq;
    std::int64_t expected;
  };
  // Each row gives the counter before the mint and the number expected from it. The result is one
  // above the highest number found: a counter of 5 and a member m-7 give 8, and 0x1f0 is read as
  // 496 and gives 497.
  const std::vector<Case> cases = {
      {"transaction", [](AppState& s, auto&) { s.transactions.push_back(txWithId("tx-250-d0123456789abcdef")); }, 100, 251},
      {"member", [](AppState&, auto& a) { a.members()["b1"] = {Person::fromJson(Json{{"id", "m-7-dabcdef01"}})}; }, 5, 8},
      {"attachment of a transaction",
       [](AppState& s, auto&) {
         // The entry's own number, 1, is below the counter, so 401 can only come from the attached
         // file.
         Tx tx = txWithId("tx-1");
         tx.files = {TxFile::fromJson(Json{{"id", "f-400"}, {"name", "a.png"}})};
         s.transactions.push_back(tx);
       },
       100, 401},
      {"plus sign", [](AppState& s, auto&) { s.accounts.push_back(Account::fromJson(Json{{"id", "acc-+120"}})); }, 100, 121},
      {"hexadecimal", [](AppState& s, auto&) { s.merchants.push_back(Merchant::fromJson(Json{{"id", "mer-0x1f0"}})); }, 100, 497},
      {"no numbers",
       [](AppState& s, auto& a) {
         // None of the three ids yields a number: letters follow the first dash of two, and the
         // last has no dash. The counter stays at 100.
         a.members()["b1"] = {Person::fromJson(Json{{"id", "p-me"}})};
         s.books.push_back(Book::fromJson(Json{{"id", "book-k3x9q-d0123456789abcdef"}}));
         s.savedClouds.push_back(SavedCloud{"nodash", "", "", "", "", ""});
       },
       100, 100},
  };
  for (const Case& c : cases) {
    AppState& s = loadState();
    AppStateTestAccess a = access();
    // Set after the load, so a case starts from its own number whatever an earlier one stored.
    a.seq() = c.seq;
    c.put(s, a);
    // The prefix x matches no row, which shows that one counter serves all prefixes. Reading the
    // number back leaves a device suffix out of the comparison.
    EXPECT_EQ(idNumber(s.nextId("x")), c.expected) << c.what;
  }
}

TEST_F(IdsTest, RowsAddedOrReplacedAfterAMintAreStillLiftedOver) {
  AppState& s = loadState();
  s.transactions = {txWithId("tx-100"), txWithId("tx-101")};
  EXPECT_EQ(s.nextId("tx"), "tx-102");
  s.transactions.push_back(txWithId("tx-300"));  // appended
  EXPECT_EQ(s.nextId("tx"), "tx-301");
  // The list held three rows after the append and holds three again. A check of its length alone
  // would miss the change and mint tx-302.
  s.transactions = {txWithId("tx-1"), txWithId("tx-2"), txWithId("tx-900")};  // replaced, same size
  EXPECT_EQ(s.nextId("tx"), "tx-901");
  s.categories = {Category::fromJson(Json{{"id", "c-5000"}})};
  s.markIdsStale();
  EXPECT_EQ(s.nextId("c"), "c-5001");
  // An account put first, as a new account is, with only its own list marked.
  s.accounts = {Account::fromJson(Json{{"id", "acc-1"}, {"bookId", "b1"}})};
  EXPECT_EQ(s.nextId("c"), "c-5002");
  // Put in front, the new row leaves acc-1 as the last one, so a look at the end of the list would
  // not find 7000. The call below names the list to read again.
  s.accounts.insert(s.accounts.begin(), Account::fromJson(Json{{"id", "acc-7000"}, {"bookId", "b1"}}));
  s.markRowIdsStale("accounts");
  EXPECT_EQ(s.nextId("acc"), "acc-7001");
}

TEST_F(IdsTest, MintingStaysCheapWithManyTransactionsLoaded) {
  AppState& s = loadState();
  s.transactions.reserve(51000);
  for (int i = 0; i < 50000; ++i) s.transactions.push_back(txWithId("tx-" + std::to_string(i)));
  EXPECT_EQ(s.nextId("tx"), "tx-50000");
  // Taken after the first mint, which had the 50000 loaded rows to read, so the difference covers
  // only the thousand mints that follow.
  const std::size_t readBefore = s.idRowsRead();
  std::string last;
  for (int i = 0; i < 1000; ++i) {
    s.transactions.push_back(txWithId("tx-" + std::to_string(50000 + i)));
    last = s.nextId("tx");
  }
  EXPECT_EQ(last, "tx-51000");
  EXPECT_EQ(s.idRowsRead() - readBefore, 1000u) << "each mint reads only the row appended since the last";
}

// Ten entries numbered 100 to 109. The file f-900 makes the next free number 901, and the id
// repeated at rows 0 and 6 leaves nine different ids among ten rows.
std::vector<Tx> scannedRows() {
  std::vector<Tx> rows;
  for (int i = 0; i < 10; ++i) rows.push_back(txWithId("tx-" + std::to_string(100 + i)));
  rows[2].files.push_back({"f-900", "a.jpg", 1, "image/jpeg"});  // the highest number, early and not an entry's id
  rows[6].id = "tx-100";                                          // the same id in two parts
  return rows;
}

// Neighbouring numbers bound one part, the upper one excluded. The second set ends with an empty
// part and the third begins with one, and neither may disturb the last id or the count.
const std::vector<std::vector<std::size_t>> kScanCuts{{0, 3, 7, 10}, {0, 10, 10}, {0, 0, 5, 10}};

void expectWholeScan(const TxIdScan& joined, const TxIdScan& whole) {
  EXPECT_EQ(joined.above, 901);
  EXPECT_EQ(joined.above, whole.above);
  EXPECT_EQ(joined.txIds, whole.txIds);
  EXPECT_EQ(joined.txIds.size(), 9u);
  EXPECT_EQ(joined.count, 10u);
  EXPECT_EQ(joined.lastId, "tx-109");
}

// A large ledger is scanned in parts on several workers: joined in order they
// tell minting what one scan of every entry tells.
TEST(TxIdScanTest, PartsJoinedInOrderAreTheWholeScan) {
  const std::vector<Tx> rows = scannedRows();
  const TxIdScan whole = scanTxIds(rows);
  for (const std::vector<std::size_t>& cuts : kScanCuts) {
    TxIdScan joined = scanTxIds(rows, cuts[0], cuts[1]);
    // Joined from left to right, because the last id has to come from the latest part that holds
    // rows.
    for (std::size_t at = 2; at < cuts.size(); ++at) joinTxIdScan(joined, scanTxIds(rows, cuts[at - 1], cuts[at]));
    expectWholeScan(joined, whole);
  }
}

// An opening tallies the entries chunk by chunk where it reads them: the chunks'
// tallies joined in order are the whole scan, and every entry has the book's id.
TEST(TxIdScanTest, AnOpeningsTallyJoinedInOrderIsTheWholeScan) {
  const TxIdScan whole = scanTxIds(scannedRows());
  for (const std::vector<std::size_t>& cuts : kScanCuts) {
    std::vector<Tx> rows = scannedRows();
    // The rows are built for b1 and the tally for b2, so the check at the end proves that take
    // rewrites each entry's book.
    const TxOpeningTally blank{"b2", rows.size(), {}, {}};
    std::optional<TxOpeningTally> joined;
    for (std::size_t at = 1; at < cuts.size(); ++at) {
      TxOpeningTally chunk = blank;
      for (std::size_t row = cuts[at - 1]; row < cuts[at]; ++row) chunk.take(rows[row]);
      if (joined) {
        joined->join(std::move(chunk));
      } else {
        joined = std::move(chunk);
      }
    }
    // The tally is given up to the call here and is not read again.
    expectWholeScan(std::move(*joined).joined(), whole);
    EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](const Tx& tx) { return tx.bookId == "b2"; }));
  }
}

// The five middle characters may include digits, so the shape alone does not prove that idNumber
// finds nothing. Both are checked on fifty ids.
TEST_F(IdsTest, BookIdsCarryNoNumberAndTheDeviceId) {
  AppState& s = loadState();
  const std::regex shape("^book-[a-z0-9]{5}-p-me$");
  for (int i = 0; i < 50; ++i) {
    const std::string id = s.freshBookId();
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
    EXPECT_FALSE(idNumber(id)) << id;
  }
}

}  // namespace
}  // namespace voma::tests
