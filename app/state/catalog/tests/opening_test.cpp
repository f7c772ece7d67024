// Opening books from a real vault: which of several quick openings wins, the
// delayed reveal, what a release keeps, the older one-row ledger, categories, and
// books that cannot be read in full.
#include <QElapsedTimer>
#include <QEventLoop>

#include <fstream>
#include <iterator>

#include "domain/names/category_presets.h"
#include "domain/common/state_error.h"
#include "domain/sync/sync_locked.h"
#include "state/identifiers.h"
#include "state/tests/state_fixture.h"
#include "state/members/book_members.h"
#include "state/profile/app_lock.h"
#include "state/profile/app_profile.h"
#include "state/ledger/book_ledger.h"
#include "state/catalog/book_opening.h"
#include "tests/event_pump.h"

namespace voma::tests {
namespace {

// Opens books from a real vault and checks what ends up in memory, what is written back and which
// notices appear. Tests fill the vault and the stored catalog first, load a state over them, ask
// for a book and pump the event loop until no opening runs. Loading only marks the current book;
// its entries are read once finishOpeningBook or requestBook is called. The fixture keeps its own
// vault handle beside the state, so tests can plant rows and read back what was written. A last
// group checks when a book key may be made.
const Bytes kKeyA(32, 0xa1);
const Bytes kKeyB(32, 0xb2);
// Never put in a key slot, so rows sealed with it are ones the state cannot open.
const Bytes kOtherKey(32, 0x5e);

// Everything follows from the book and the number, so a test can rebuild the entry it expects:
// number 3 of book-a is "t-3-book-a" with 103 cents, one millisecond after number 2.
Tx txOf(const std::string& bookId, int i) {
  Tx tx;
  tx.id = "t-" + std::to_string(i) + "-" + bookId;
  tx.bookId = bookId;
  tx.amountCents = 100 + i;
  tx.accountId = "a-1";
  tx.memberId = "p-me";
  tx.happenedAt = Clock::fromMillis(1700000000000 + i);
  return tx;
}

// Holds the one account, a-1, that the entries of txOf refer to.
BookConfigPayload configOf(const std::string& bookId, const std::string& name) {
  BookConfigPayload config;
  config.book.id = bookId;
  config.book.name = name;
  Account account;
  account.id = "a-1";
  account.bookId = bookId;
  account.name = "Cash";
  config.accounts = {account};
  // An empty list, not a missing one. A missing list would give an own book the preset categories
  // and change what the tests count.
  config.categories = std::vector<Category>{};
  return config;
}

// Polls the event loop until the condition holds; false after the time limit.
bool waitUntil(const std::function<bool()>& done, int limitMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  // The condition is tested before the time, so one that already holds passes without pumping any
  // events.
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    pumpEvents();
  }
  return true;
}

// Runs a task to its end and hands back its value. The optional lets this work for types without a
// default constructor; an exception in the task must leave through runToEnd, or the optional would
// be empty when it is read.
template <class T>
T valueOf(QCoro::Task<T> task) {
  std::optional<T> result;
  runToEnd([&]() -> QCoro::Task<> { result.emplace(co_await std::move(task)); }());
  return std::move(*result);
}

// Waits by pumping events rather than blocking the thread, since timers such as the one for the
// delayed reveal need the event loop to fire.
void sleepMs(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) pumpEvents();
}

// Answers whether a book was joined from an invite.
class JoinedSync : public NoSyncCoordination {
 public:
  // Filled by the test before the state loads; the answer is looked up anew at each question.
  std::set<std::string> joined;
  QCoro::Task<bool> isJoined(std::string bookId) override { co_return joined.contains(bookId); }
};

// Adds to the state fixture an open vault and helpers to fill it. State that a test replaces
// midway is reached through the member, so helpers such as txsOf and settled look at the newest
// one.
class OpenTest : public StateFixture {
 protected:
  void SetUp() override {
    // An override replaces the base version, so the base set-up has to be called by hand, and
    // before the vault is opened.
    StateFixture::SetUp();
    vault = openVault();
  }

  // A book in the vault: its key slot, its configuration and `txCount` rows.
  void storeBook(const std::string& bookId, const Bytes& key, int txCount,
                 std::optional<BookConfigPayload> config = std::nullopt) {
    // Without this slot the state would find rows it has no key for.
    runToEnd(vault->saveDeviceWrap(bookId, key));
    if (!config) config = configOf(bookId, "Book " + bookId);
    vault->writeConfigPayload(key, bookId, config->toJson(), 1);
    std::vector<PayloadItem> items;
    // The row id and the id inside the stored entry are the same, as the tests look for entries by
    // either.
    for (int i = 0; i < txCount; ++i) items.push_back({txOf(bookId, i).id, txOf(bookId, i).toJson()});
    vault->putPayloadBatch(key, bookId, items, 1);
  }

  // Books whose id starts with "book-cloud" live on a server.
  void setCatalog(const std::vector<std::string>& ids, const std::string& current) {
    Json list = Json::array();
    for (const std::string& id : ids) {
      // The id doubles as the catalog name, which lets a test see whether the name shown came from
      // the catalog or from the stored configuration.
      list.push_back(Json{{"id", id}, {"name", id}, {"mode", id.starts_with("book-cloud") ? "private" : "local"}});
    }
    setPref("book_catalog", QString::fromStdString(Json{{"currentBookId", current}, {"books", list}}.dump()));
    setPref("data_rev", 2);
  }

  // For tests that need their own answers from sync. The state loaded before, if there was one, is
  // replaced.
  AppState& loadWith(std::shared_ptr<SyncCoordination> sync) {
    AppStateEnv e = env();
    e.sync = std::move(sync);
    runToEnd([&]() -> QCoro::Task<> { state = co_await AppState::load(e); }());
    return *state;
  }

  // Returns copies, so the result stays valid when the state later changes its list.
  std::vector<Tx> txsOf(const std::string& bookId) const {
    std::vector<Tx> result;
    for (const Tx& tx : state->transactions) {
      if (tx.bookId == bookId) result.push_back(tx);
    }
    return result;
  }

  // No opening runs any more, overtaken ones included.
  bool settled() { return !state->opening().openingBookId().has_value() && access().openingsRunning() == 0; }

  // A test may reset and reopen it, for example to start a round with a fresh handle.
  std::unique_ptr<BookStore> vault;
};

TEST_F(OpenTest, OpeningAThenBLeavesOnlyB) {
  // A is the larger book: its overtaken opening ends after B's.
  storeBook("book-a", kKeyA, 3000);
  storeBook("book-b", kKeyB, 90);
  setCatalog({"book-a", "book-b"}, "book-a");
  AppState& s = loadState();

  // No events are pumped between the two requests, so the second arrives while the first is still
  // under way.
  s.opening().requestBook("book-a");
  s.opening().requestBook("book-b");
  ASSERT_TRUE(waitUntil([&] { return settled(); }));
  EXPECT_EQ(s.currentBookId, "book-b");
  EXPECT_FALSE(s.bookContentsReady("book-a"));
  EXPECT_TRUE(txsOf("book-a").empty());
  EXPECT_EQ(txsOf("book-b").size(), 90u);
  // The whole list is counted too: entries of A left behind under whatever book id would raise it
  // above 90.
  EXPECT_EQ(s.transactions.size(), 90u);
}

// The last request returns to the book of the first. A total of 120 rather than 240, and one
// account rather than two, show that the overtaken first opening did not add its rows as well.
TEST_F(OpenTest, OpeningABAOpensAOnce) {
  storeBook("book-a", kKeyA, 120);
  storeBook("book-b", kKeyB, 90);
  setCatalog({"book-a", "book-b"}, "book-b");
  AppState& s = loadState();

  s.opening().requestBook("book-a");
  s.opening().requestBook("book-b");
  s.opening().requestBook("book-a");
  ASSERT_TRUE(waitUntil([&] { return settled(); }));
  EXPECT_EQ(s.currentBookId, "book-a");
  EXPECT_TRUE(s.bookContentsReady("book-a"));
  EXPECT_FALSE(s.bookContentsReady("book-b"));
  EXPECT_EQ(txsOf("book-a").size(), 120u);
  EXPECT_EQ(s.transactions.size(), 120u);
  EXPECT_EQ(s.accounts.size(), 1u);
}

// Uses the state in which loading leaves the current book: marked as opening, with nothing read
// yet. That gives the test time to watch the reveal before it starts the reading itself.
TEST_F(OpenTest, NoRevealBefore300MsAndProgressOnlyAfterIt) {
  storeBook("book-a", kKeyA, 400);
  setCatalog({"book-a"}, "book-a");
  AppState& s = loadState();
  // Start-up only marks the current book.
  ASSERT_EQ(s.opening().openingBookId(), std::optional<std::string>("book-a"));
  EXPECT_FALSE(s.bookContentsReady("book-a"));

  // Collects the progress at each change, since the values exist only while the opening runs and
  // are gone by the time the wait ends.
  std::vector<BookOpening::OpeningProgress> seen;
  QObject::connect(&s, &AppState::changed, [&] {
    if (auto progress = s.opening().openingProgress()) seen.push_back(*progress);
  });
  // Well below the 300 ms, so a slow timer cannot blur the check.
  sleepMs(200);
  EXPECT_FALSE(s.opening().openingRevealed());
  EXPECT_FALSE(s.opening().openingProgress());
  ASSERT_TRUE(waitUntil([&] { return s.opening().openingRevealed(); }, 1000));
  // Revealed, but no size is known yet.
  EXPECT_FALSE(s.opening().openingProgress());

  // Reading starts here; from now on the number of rows is known and progress can be reported.
  s.opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-a") && settled(); }));
  ASSERT_FALSE(seen.empty());
  // The total is the number of stored rows from the first report on, and the count done never
  // passes it.
  for (const auto& progress : seen) {
    EXPECT_EQ(progress.total, 400);
    EXPECT_LE(progress.done, progress.total);
  }
  EXPECT_FALSE(s.opening().openingProgress());
  EXPECT_FALSE(s.opening().openingRevealed());
}

TEST_F(OpenTest, AQuickOpeningIsNeverRevealed) {
  storeBook("book-a", kKeyA, 3);
  storeBook("book-b", kKeyB, 3);
  setCatalog({"book-a", "book-b"}, "book-a");
  AppState& s = loadState();
  // Book A is opened completely first, so what is measured and watched afterwards is the opening
  // of B alone.
  s.opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-a") && settled(); }));
  bool revealed = false;
  // Once true it stays true, so a reveal that came and went between two checks is still caught.
  QObject::connect(&s, &AppState::changed, [&] { revealed = revealed || s.opening().openingRevealed(); });
  QElapsedTimer opening;
  opening.start();
  s.opening().requestBook("book-b");
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-b") && settled(); }));
  // The opening shows itself after 300 ms; on a machine loaded enough to take
  // that long, it may rightly have shown.
  const bool quick = opening.elapsed() < 250;
  // Waits past the 300 ms after the book is open: a timer that was not cancelled would fire in
  // this time and reveal a finished opening.
  sleepMs(400);
  if (quick) EXPECT_FALSE(revealed);
  EXPECT_FALSE(s.opening().openingRevealed());
}

// A joined book's first pull shows its progress at once, and entering the book
// meanwhile does not end that opening state.
TEST_F(OpenTest, AJoinPullIsShownAtOnceAndOutlastsEnteringTheBook) {
  storeBook("book-a", kKeyA, 3);
  setCatalog({"book-a"}, "book-a");
  AppState& s = loadState();
  // The book is already open and settled, so the opening state seen below comes from the join pull
  // alone.
  s.opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-a") && settled(); }));
  int changes = 0;
  QObject::connect(&s, &AppState::changed, [&] { ++changes; });

  s.opening().armJoinPull("book-a");
  EXPECT_EQ(s.opening().openingBookId(), std::optional<std::string>("book-a"));
  EXPECT_TRUE(s.opening().openingRevealed());
  EXPECT_TRUE(s.opening().openingJoinPull());
  // The flags above are read straight after the call, while the change signal is given time to
  // arrive through the event loop.
  ASSERT_TRUE(waitUntil([&] { return changes > 0; }, 1000));

  s.opening().requestBook("book-a");
  // Gives the request time to run; if entering the book ended the join state, it would have done
  // so by now.
  sleepMs(100);
  EXPECT_TRUE(s.opening().openingJoinPull());
  EXPECT_EQ(s.opening().openingBookId(), std::optional<std::string>("book-a"));
}

// The ids of an opened book's entries are scanned aside; minting must still stay
// above every id number in them, whether the book was alone in memory or not.
TEST_F(OpenTest, IdsMintedAfterAnOpeningStayAboveEveryIdOfItsEntries) {
  // Builds an entry with chosen ids in three places: the entry, its attached file and its change
  // record. The highest number sits in the file for book A and in the record for book B.
  const auto numbered = [](const std::string& bookId, const std::string& txId, const std::string& fileId,
                           const std::string& recordId) {
    Tx tx = txOf(bookId, 0);
    tx.id = txId;
    tx.files = {TxFile{.id = fileId, .name = "receipt.png"}};
    OpRecord record;
    record.id = recordId;
    tx.records = {record};
    return tx;
  };
  storeBook("book-a", kKeyA, 100);
  storeBook("book-b", kKeyB, 100);
  const Tx inA = numbered("book-a", "tx-5000", "f-7000", "op-6000");
  const Tx inB = numbered("book-b", "tx-8000", "f-8500", "op-9000");
  vault->putPayload(kKeyA, "book-a", inA.id, "tx", inA.toJson(), 200);
  vault->putPayload(kKeyB, "book-b", inB.id, "tx", inB.toJson(), 200);
  setCatalog({"book-a", "book-b"}, "book-a");
  AppState& s = loadState();

  s.opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-a") && settled(); }));
  // All kinds of id count together: the entry's own number is 5000, but the file's 7000 sets the
  // bound. An id without a number counts as 0 and fails.
  EXPECT_GT(idNumber(s.nextId("tx")).value_or(0), 7000);

  // Book A is still in memory while B's rows arrive.
  s.opening().requestBook("book-b");
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-b") && settled(); }));
  // Looking at entry and file ids alone would allow 8501, which this refuses because of the record
  // at 9000.
  EXPECT_GT(idNumber(s.nextId("tx")).value_or(0), 9000);
}

// The entries' places come with the opening: finding each entry by id, as the
// first screens do, reads the list of entries no more.
TEST_F(OpenTest, AnOpenedBooksEntriesAreFoundByIdWithoutReadingTheList) {
  storeBook("book-a", kKeyA, 300);
  setCatalog({"book-a"}, "book-a");
  AppState& s = loadState();
  s.opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-a") && settled(); }));
  // Taken after the opening, so the comparison at the end covers the 300 lookups and nothing
  // before them.
  const std::size_t reads = access().placesReads();
  for (int i = 0; i < 300; ++i) {
    const Tx stored = txOf("book-a", i);
    const std::optional<Tx> found = s.ledger().txById(stored.id);
    ASSERT_TRUE(found) << stored.id;
    EXPECT_EQ(found->amountCents, stored.amountCents);
  }
  EXPECT_EQ(access().placesReads(), reads);
}

TEST_F(OpenTest, AReleaseKeepsRatesChangeRecordsAndTheKey) {
  // Rates and a change record that differ from the defaults, so keeping them can be told apart
  // from having them reset.
  BookConfigPayload config = configOf("book-a", "Alpha");
  config.fx.manualPerUsd["CNY"] = 7.1;
  config.fx.useProvider = true;
  OpRecord record;
  record.id = "op-1";
  record.scope = "book";
  record.action = "edit";
  config.records = {record};
  storeBook("book-a", kKeyA, 5, config);
  storeBook("book-b", kKeyB, 5);
  setCatalog({"book-a", "book-b"}, "book-a");
  AppState& s = loadState();
  s.opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-a") && settled(); }));
  // Kept as a JSON copy, because the live value could change along with the release.
  const Json fxBefore = access().bookFx().at("book-a").toJson();

  s.opening().requestBook("book-b");
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-b") && settled(); }));
  // From here on the checks fall in two groups. Rates, records, the key and the known mode outlive
  // the release; members, accounts and features go with the contents.
  EXPECT_FALSE(s.bookContentsReady("book-a"));
  EXPECT_EQ(access().bookFx().at("book-a").toJson(), fxBefore);
  ASSERT_EQ(access().opRecords().at("book-a").size(), 1u);
  EXPECT_EQ(access().opRecords().at("book-a")[0].id, "op-1");
  EXPECT_TRUE(access().bmkCache().contains("book-a"));
  EXPECT_TRUE(s.members().membersOf("book-a").empty());
  EXPECT_TRUE(std::none_of(s.accounts.begin(), s.accounts.end(), [](const Account& a) { return a.bookId == "book-a"; }));
  EXPECT_FALSE(access().features().contains("book-a"));
  EXPECT_TRUE(s.bookModeKnown("book-a"));
}

// The two blanks are no usable name, so the catalog's name stays, which is the id here. The
// currency beside it is still taken over, so a blank name does not discard the rest of the stored
// face.
TEST_F(OpenTest, TheStoredFaceReplacesTheCatalogRowButABlankNameDoesNot) {
  BookConfigPayload config = configOf("book-a", "  ");
  config.book.baseCurrency = "USD";
  storeBook("book-a", kKeyA, 0, config);
  setCatalog({"book-a"}, "book-a");
  AppState& s = loadState();
  s.opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-a") && settled(); }));
  EXPECT_EQ(s.book().name, "book-a");
  EXPECT_EQ(s.book().baseCurrency, "USD");
}

TEST_F(OpenTest, AnOlderOneRowLedgerIsWrittenAsRowsOnItsFirstOpening) {
  // Set up by hand: the entries exist only inside the single ledger row, and no row of their own
  // is stored.
  runToEnd(vault->saveDeviceWrap("book-a", kKeyA));
  vault->writeConfigPayload(kKeyA, "book-a", configOf("book-a", "Alpha").toJson(), 1);
  BookLedgerPayload ledger;
  ledger.transactions = {txOf("book-a", 1), txOf("book-a", 2)};
  vault->putPayload(kKeyA, "book-a", "meta", "ledger", ledger.toJson(), 2);
  setCatalog({"book-a"}, "book-a");

  AppState& s = loadState();
  s.opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-a") && settled(); }));
  ASSERT_EQ(txsOf("book-a").size(), 2u);
  runToEnd(s.flushPendingWrites());
  std::vector<std::string> ids = vault->payloadIds("book-a", "tx");
  // The vault's order is not relied on, so the ids are sorted before they are compared.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"t-1-book-a", "t-2-book-a"}));
  // The older row stays; the next opening reads the rows.
  EXPECT_TRUE(vault->readPayload(kKeyA, "book-a", "meta", "ledger"));
  // The older row is overwritten with an empty ledger. If the next opening still read it, the book
  // would come up with no entries instead of two.
  vault->putPayload(kKeyA, "book-a", "meta", "ledger", BookLedgerPayload{}.toJson(), 3);
  // Loading again replaces the state, so the earlier reference must not be used from here on.
  AppState& again = loadState();
  again.opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return again.bookContentsReady("book-a") && settled(); }));
  EXPECT_EQ(txsOf("book-a").size(), 2u);
}

TEST_F(OpenTest, NoCategoriesGiveAnOwnBookThePresetsAndAJoinedBookNone) {
  for (const char* id : {"book-own", "book-joined"}) {
    BookConfigPayload config = configOf(id, id);
    // Removes the list itself; an empty list would count as a choice of no categories.
    config.categories.reset();
    storeBook(id, kKeyA, 0, config);
  }
  setCatalog({"book-own", "book-joined"}, "book-own");
  auto sync = std::make_shared<JoinedSync>();
  sync->joined = {"book-joined"};
  AppState& s = loadWith(sync);
  s.opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-own") && settled(); }));
  // The expected number is worked out from the same presets, so a change to them does not break
  // the test.
  EXPECT_EQ(s.categoriesOf("book-own").size(), attachLevel1(catalogCategories("book-own")).size());
  EXPECT_FALSE(s.categoriesOf("book-own").empty());

  s.opening().requestBook("book-joined");
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-joined") && settled(); }));
  EXPECT_TRUE(s.categoriesOf("book-joined").empty());
  // The whole list is empty, which also shows that the presets of the first book were released
  // with it.
  EXPECT_TRUE(s.categories.empty());
}

TEST_F(OpenTest, AParentlessCategoryIsRepairedAndWrittenBack) {
  BookConfigPayload config = configOf("book-a", "Alpha");
  // Wrong in two ways at once: it has no parent, and it names a book other than the one that
  // stores it.
  Category leaf;
  leaf.id = "c-leaf";
  leaf.bookId = "another-book";
  leaf.name = "Food";
  config.categories = std::vector<Category>{leaf};
  storeBook("book-a", kKeyA, 0, config);
  setCatalog({"book-a"}, "book-a");
  AppState& s = loadState();
  s.opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-a") && settled(); }));
  const std::vector<Category> read = s.categoriesOf("book-a");
  // The leaf and the parent it was given.
  ASSERT_EQ(read.size(), 2u);
  runToEnd(s.flushPendingWrites());
  // Read through the fixture's own handle, so this shows that the repair reached the vault and not
  // just memory.
  const BookConfigPayload stored = BookConfigPayload::fromJson(*vault->readConfigPayload(kKeyA, "book-a"));
  ASSERT_TRUE(stored.categories);
  EXPECT_EQ(stored.categories->size(), 2u);
  for (const Category& category : *stored.categories) EXPECT_EQ(category.bookId, "book-a");
}

TEST_F(OpenTest, ACorruptRowIsSkippedWithANoticeAndKeptByTheNextSave) {
  storeBook("book-a", kKeyA, 3);
  // Rows that open with the key but are no records.
  vault->putPayload(kKeyA, "book-a", "t-bad", "tx", Json{{"id", "t-bad"}, {"amountCents", "twelve"}}, 10);
  vault->putPayload(kKeyA, "book-a", "doc-bad", "doc", Json{{"id", "doc-bad"}, {"version", "x"}}, 11);
  // And one that does not open at all.
  vault->putPayload(kOtherKey, "book-a", "t-sealed", "tx", txOf("book-a", 9).toJson(), 12);
  setCatalog({"book-a"}, "book-a");
  AppState& s = loadState();
  s.opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-a") && settled(); }));

  EXPECT_EQ(txsOf("book-a").size(), 3u);
  // A row that is no record and one that does not open land in the same set, kept apart by kind of
  // row only.
  EXPECT_EQ(s.opening().unreadableRows("book-a", "tx"), (std::set<std::string>{"t-bad", "t-sealed"}));
  EXPECT_EQ(s.opening().unreadableRows("book-a", "doc"), (std::set<std::string>{"doc-bad"}));
  ASSERT_TRUE(s.opening().hasBookReadNotice());
  const std::vector<BookReadNotice> notices = s.opening().takeBookReadNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].problem, BookReadProblem::unreadableRows);
  // Two entries and one document, summed up in a single notice for the book.
  EXPECT_EQ(notices[0].rows, 3);
  EXPECT_EQ(notices[0].bookId, "book-a");
  EXPECT_FALSE(s.opening().hasBookReadNotice());

  // A save of every document leaves the unreadable one where it is.
  runToEnd(s.persistBook("book-a"));
  runToEnd(s.persistTxRows("book-a"));
  EXPECT_EQ(vault->payloadIds("book-a", "doc"), (std::vector<std::string>{"doc-bad"}));
  EXPECT_TRUE(vault->readPayload(kKeyA, "book-a", "t-bad", "tx"));
  // Three good entries and the two unreadable ones. A save that treated rows missing from memory
  // as deleted would leave three.
  EXPECT_EQ(vault->payloadIds("book-a", "tx").size(), 5u);
}

TEST_F(OpenTest, AnUnreadableConfigurationIsReportedAndTheBookStaysClosed) {
  runToEnd(vault->saveDeviceWrap("book-a", kKeyA));
  // The key slot holds one key and the configuration is sealed with another, so the key is found
  // but does not open it.
  vault->writeConfigPayload(kOtherKey, "book-a", configOf("book-a", "Alpha").toJson(), 1);
  vault->putPayloadBatch(kKeyA, "book-a", {{"t-1", txOf("book-a", 1).toJson()}}, 1);
  setCatalog({"book-a"}, "book-a");
  AppState& s = loadState();
  s.opening().finishOpeningBook();
  // The book never becomes ready here, so the wait is for the end of the opening and not for its
  // contents.
  ASSERT_TRUE(waitUntil([&] { return settled(); }));
  sleepMs(20);
  EXPECT_FALSE(s.bookContentsReady("book-a"));
  EXPECT_EQ(s.currentBookId, "book-a");
  const std::vector<BookReadNotice> notices = s.opening().takeBookReadNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].problem, BookReadProblem::unreadableConfig);
  // Nothing was written over it.
  runToEnd(s.persistBook("book-a"));
  // Still closed to the book's key and still readable with the other one: the save left the stored
  // configuration as it was. Writing an empty one over it would have lost the book's accounts and
  // members.
  EXPECT_THROW(vault->readConfigPayload(kKeyA, "book-a"), StateError);
  EXPECT_TRUE(vault->readConfigPayload(kOtherKey, "book-a"));
}

TEST_F(OpenTest, AKeySlotThatDoesNotOpenIsReportedAndTheBookShownEmpty) {
  storeBook("book-a", kKeyA, 2);
  secrets->setFailing(false);
  // Replaces the wrapped key with text that is no wrap, while the rows stay sealed with the real
  // key.
  runToEnd(secrets->write("bmk_book-a", "not a wrap"));
  setCatalog({"book-a"}, "book-a");
  AppState& s = loadState();
  s.opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return settled(); }));
  EXPECT_EQ(s.currentBookId, "book-a");
  EXPECT_FALSE(s.bookContentsReady("book-a"));
  const std::vector<BookReadNotice> notices = s.opening().takeBookReadNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].problem, BookReadProblem::locked);
  // The slot is left alone. A new key put there could not open the rows already sealed with the
  // old one.
  EXPECT_EQ(secrets->entries().at("bmk_book-a"), "not a wrap");
}

TEST_F(OpenTest, RequestsOfUnknownOrEmptyIdsChangeNothing) {
  storeBook("book-a", kKeyA, 1);
  setCatalog({"book-a"}, "book-a");
  AppState& s = loadState();
  int notified = 0;
  QObject::connect(&s, &AppState::changed, [&] { ++notified; });
  s.opening().requestBook("");
  s.opening().requestBook("book-nowhere");
  EXPECT_EQ(s.currentBookId, "book-a");
  // Neither request counts as a change, so listeners are not told of one.
  EXPECT_EQ(notified, 0);
}

TEST_F(OpenTest, RequestingWhileLockedOnlyRecordsTheCurrentBook) {
  storeBook("book-a", kKeyA, 1);
  storeBook("book-b", kKeyB, 1);
  setCatalog({"book-a", "book-b"}, "book-a");
  AppState& s = loadState();
  s.appLock().on = true;  // on, and no app key: locked
  // The choice of book is taken and stored although none of its contents may be read under the
  // lock.
  s.opening().requestBook("book-b");
  sleepMs(30);
  EXPECT_EQ(s.currentBookId, "book-b");
  EXPECT_FALSE(s.bookContentsReady("book-b"));
  EXPECT_TRUE(s.transactions.empty());
  // The chosen book is looked for in the stored preferences, which are written later than the
  // request returns.
  runToEnd(s.flushPendingWrites());
  EXPECT_NE(pref("book_catalog").indexOf("\"currentBookId\":\"book-b\""), -1);
  // Asking directly for the opening to finish must not get round the lock either.
  s.opening().finishOpeningBook();
  sleepMs(30);
  EXPECT_FALSE(s.bookContentsReady("book-b"));
  s.appLock().on = false;
}

TEST_F(OpenTest, RequestingTheLoadedBookAgainChangesNoData) {
  storeBook("book-a", kKeyA, 4);
  setCatalog({"book-a"}, "book-a");
  AppState& s = loadState();
  s.opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-a") && settled(); }));
  // The count before the second request; reading the rows once more without replacing them would
  // double it.
  const std::size_t before = s.transactions.size();
  s.opening().requestBook("book-a");
  ASSERT_TRUE(waitUntil([&] { return settled(); }));
  EXPECT_FALSE(s.opening().openingRevealed());
  EXPECT_EQ(s.transactions.size(), before);
}

// The bytes of a file and its time of change, to tell whether anything wrote it.
std::pair<std::string, std::filesystem::file_time_type> fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The time of change is compared as well, because rewriting a file with the same contents would
  // leave its bytes equal.
  return {std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
          std::filesystem::last_write_time(path)};
}

TEST_F(OpenTest, OpeningABookAgainWritesNeitherTheVaultNorTheCatalog) {
  storeBook("book-a", kKeyA, 120);
  setCatalog({"book-a"}, "book-a");
  // A first opening may still have something to write, so it is done and flushed before the
  // measured one.
  loadState().opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return state->bookContentsReady("book-a") && settled(); }));
  runToEnd(state->flushPendingWrites().settled());
  // Ends the first state, so no write of its own can fall into the comparison.
  state.reset();

  AppState& s = loadState();
  // Lets the writes of loading finish before the files are captured; what changes after that
  // belongs to the opening.
  runToEnd(s.flushPendingWrites().settled());
  const std::filesystem::path vaultFile = paths.appSupportDir / kVaultFileName;
  const auto vaultBefore = fileBytes(vaultFile);
  const auto prefsBefore = fileBytes(prefsFile().toStdString());
  s.opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-a") && settled(); }));
  // A queued write would reach the files only later, so it is waited for before they are compared.
  runToEnd(s.flushPendingWrites().settled());
  EXPECT_EQ(txsOf("book-a").size(), 120u);
  EXPECT_TRUE(fileBytes(vaultFile) == vaultBefore) << "the vault was written";
  EXPECT_TRUE(fileBytes(prefsFile().toStdString()) == prefsBefore) << "the catalog was written";
}

// A large book opens from the snapshot made after its last opening, with the
// entries edited, deleted and added since read from its rows.
TEST_F(OpenTest, ALargeBookReopensFromItsSnapshotWithTheChangesSince) {
  storeBook("book-a", kKeyA, 600);
  setCatalog({"book-a"}, "book-a");
  const std::filesystem::path snapshot = paths.appSupportDir / kLedgerSnapshotsFolderName / "book-a.snapshot";
  loadState().opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return state->bookContentsReady("book-a") && settled(); }));
  // The file appears some time after the book is ready, and the changes below must come after it
  // to test the catching up.
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(snapshot); }));
  ASSERT_TRUE(state->ledger().deleteTx(txOf("book-a", 4).id));
  // The deletion has to reach the vault before the state goes, or the next opening would rightly
  // find the entry.
  runToEnd(state->flushPendingWrites().settled());
  state.reset();
  Tx edited = txOf("book-a", 7);
  edited.amountCents = 777777;
  // Written through the fixture's handle while no state is loaded, so the snapshot knows nothing
  // of these two rows.
  vault->putPayload(kKeyA, "book-a", edited.id, "tx", edited.toJson(), 9000);
  vault->putPayload(kKeyA, "book-a", txOf("book-a", 900).id, "tx", txOf("book-a", 900).toJson(), 9001);

  AppState& s = loadState();
  s.opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-a") && settled(); }));
  std::map<std::string, std::int64_t> amounts;
  for (const Tx& tx : txsOf("book-a")) amounts[tx.id] = tx.amountCents;
  // 600 stored, one deleted and one added gives 600 again, which is why each change is also
  // checked by its id.
  EXPECT_EQ(amounts.size(), 600u);
  EXPECT_EQ(amounts[edited.id], 777777);
  EXPECT_FALSE(amounts.contains(txOf("book-a", 4).id)) << "a deleted entry came back";
  EXPECT_TRUE(amounts.contains(txOf("book-a", 900).id));
  // Entry 900 is not in the snapshot, so the highest number has to take in the rows read beside
  // it.
  EXPECT_GT(idNumber(s.nextId("tx")).value_or(0), 900) << "minting reuses the number of an entry read";
}

// The snapshot is written on a worker after the opening: a state that goes
// meanwhile, and one that opens the book while it is still written, read every entry.
TEST_F(OpenTest, AStateGoneWhileItsSnapshotIsWrittenLeavesTheBookOpening) {
  storeBook("book-a", kKeyA, 3000);
  setCatalog({"book-a"}, "book-a");
  const std::filesystem::path snapshot = paths.appSupportDir / kLedgerSnapshotsFolderName / "book-a.snapshot";
  // The first two rounds drop the state right after the opening, when the snapshot may still be in
  // the making. The second then waits for the file, so the third opens with one in place.
  for (int opening = 0; opening < 3; ++opening) {
    SCOPED_TRACE(opening);
    loadState().opening().finishOpeningBook();
    ASSERT_TRUE(waitUntil([&] { return state->bookContentsReady("book-a") && settled(); }));
    EXPECT_EQ(txsOf("book-a").size(), 3000u);
    state.reset();
    if (opening == 1) ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(snapshot); }));
  }
}

TEST_F(OpenTest, ACloudBookOnANewAddressIsSavedUnlessItHasNoPin) {
  struct Case {
    const char* pin;
    std::size_t savedAfter;
  };
  // The cases differ in the pin alone. Both books open as cloud books, but only the one with a pin
  // adds its address to the saved ones.
  for (const Case& c : {Case{"sha256:ab12", 1u}, Case{"", 0u}}) {
    SCOPED_TRACE(c.pin);
    // The state goes first and the vault handle after it, so each round starts with new ones over
    // the same files.
    state.reset();
    vault.reset();
    vault = openVault();
    BookConfigPayload config = configOf("book-c", "Cloud");
    config.book.mode = BookMode::private_;
    config.book.serverUrl = "https://sync.example.org:8443/";
    config.book.tlsPin = c.pin;
    config.book.serverKey = "token-1";
    // Removes what the previous round stored under this id, so its configuration cannot stand in
    // for the new one.
    runToEnd(vault->deleteBook("book-c"));
    storeBook("book-c", kKeyA, 0, config);
    setCatalog({"book-c"}, "book-c");
    AppState& s = loadState();
    // Emptied after loading, so the count below comes from the opening itself.
    s.savedClouds.clear();
    s.opening().finishOpeningBook();
    ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-c") && settled(); }));
    ASSERT_EQ(s.savedClouds.size(), c.savedAfter);
    EXPECT_EQ(s.book().serverUrl, std::optional<std::string>("https://sync.example.org:8443/"));
    EXPECT_TRUE(s.isCloudBook());
    if (c.savedAfter == 0) continue;
    const SavedCloud& saved = s.savedClouds[0];
    // The saved name is the host with its port, and the saved address loses the trailing slash,
    // while the book keeps its address as it was stored.
    EXPECT_EQ(saved.name, "sync.example.org:8443");
    EXPECT_EQ(saved.url, "https://sync.example.org:8443");
    EXPECT_EQ(saved.pin, "sha256:ab12");
    EXPECT_EQ(saved.token, "token-1");
    EXPECT_TRUE(saved.cloudId.empty());
  }
}

TEST_F(OpenTest, ANewOwnerNameReachesStoredCloudBooksOnlyWhereItChangesSomething) {
  storeBook("book-a", kKeyA, 0);
  for (const char* id : {"book-cloud-placeholder", "book-cloud-named"}) {
    BookConfigPayload config = configOf(id, id);
    config.book.mode = BookMode::private_;
    Person me;
    me.id = "p-me";
    me.role = MemberRole::owner;
    // One owner carries the placeholder name and the other a chosen one; a new profile name may
    // replace only the first.
    me.name = std::string(id) == "book-cloud-named" ? "Boss" : "我";
    config.members = {me};
    OpRecord record;
    record.id = std::string("op-") + id;
    record.scope = "book";
    record.action = "add";
    config.records = {record};
    storeBook(id, kKeyB, 0, config);
  }
  setCatalog({"book-a", "book-cloud-placeholder", "book-cloud-named"}, "book-a");
  AppState& s = loadState();
  s.opening().finishOpeningBook();
  ASSERT_TRUE(waitUntil([&] { return s.bookContentsReady("book-a") && settled(); }));
  // Taken before the rename, to show later that the named book was not written at all, not even
  // with equal contents.
  const RevisionMarks namedBefore = vault->revisionMarks("book-cloud-named");

  runToEnd(s.profile().update("Ann"));
  const auto storedMe = [&](const char* id) {
    return BookConfigPayload::fromJson(*vault->readConfigPayload(kKeyB, id));
  };
  // Neither cloud book is open, so the rename reaches the vault by itself and some time later; the
  // test polls the stored configuration until it shows.
  ASSERT_TRUE(waitUntil([&] { return storedMe("book-cloud-placeholder").members.at(0).name == "Ann"; }));
  const BookConfigPayload stamped = storedMe("book-cloud-placeholder");
  EXPECT_EQ(stamped.members[0].alias, std::optional<std::string>("Ann"));
  // The record stored before is still the only one: the rename rewrites the member without losing
  // or adding history.
  ASSERT_EQ(stamped.records.size(), 1u);
  EXPECT_EQ(stamped.records[0].id, "op-book-cloud-placeholder");
  // Any write meant for the other book would have landed by now, so finding it unchanged means
  // something.
  runToEnd(s.flushPendingWrites());
  EXPECT_EQ(storedMe("book-cloud-named").members.at(0).name, "Boss");
  EXPECT_EQ(vault->revisionMarks("book-cloud-named"), namedBefore);
}

// ---- book keys ------------------------------------------------------------------

class BookKeyTest : public OpenTest {};

// Three books stand for the cases: one with nothing stored, one whose rows outlived their key
// slot, and one whose slot does not open. Only the first may get a key, since a new key for the
// others could hide that sealed data can no longer be read.
TEST_F(BookKeyTest, AKeyIsMadeOnlyForABookWithNothingSealed) {
  storeBook("book-rows", kKeyA, 1);
  runToEnd(secrets->remove("bmk_book-rows"));
  runToEnd(secrets->write("bmk_book-broken", "not a wrap"));
  setCatalog({"book-new", "book-rows", "book-broken"}, "book-new");
  AppState& s = loadState();

  std::optional<Bytes> made;
  runToEnd([&]() -> QCoro::Task<> { made = co_await access().ensureBmk("book-new"); }());
  ASSERT_TRUE(made);
  EXPECT_EQ(made->size(), 32u);
  // The key handed out is also the one stored; if they differed, rows sealed now could not be
  // opened after a restart.
  EXPECT_EQ(valueOf(vault->loadDeviceWrap("book-new")), made);

  struct Case {
    const char* bookId;
    std::optional<std::string> slotAfter;
  };
  // An empty expectation means that no slot may appear; for the broken one its text must stay
  // exactly as it was.
  for (const Case& c : {Case{"book-rows", std::nullopt}, Case{"book-broken", "not a wrap"}}) {
    SCOPED_TRACE(c.bookId);
    EXPECT_THROW(runToEnd(access().ensureBmk(c.bookId)), SyncLocked);
    const auto& entries = secrets->entries();
    const auto slot = entries.find(std::string("bmk_") + c.bookId);
    EXPECT_EQ(slot == entries.end() ? std::nullopt : std::optional<std::string>(slot->second), c.slotAfter);
    // A refused key must not stay in memory, where a later write could pick it up and seal rows
    // with it.
    EXPECT_FALSE(access().bmkCache().contains(c.bookId));
  }
  (void)s;
}

// A key that could not be stored must not be cached either: rows sealed with it would be lost once
// the state is gone.
TEST_F(BookKeyTest, AFailingKeyStoreMakesNoKey) {
  setCatalog({"book-new"}, "book-new");
  loadState();
  secrets->setFailing(true);
  EXPECT_THROW(runToEnd(access().ensureBmk("book-new")), std::exception);
  secrets->setFailing(false);
  EXPECT_FALSE(access().bmkCache().contains("book-new"));
  EXPECT_FALSE(secrets->entries().contains("bmk_book-new"));
}

TEST_F(BookKeyTest, UnderTheAppLockANewKeyGoesToTheAppSlot) {
  setCatalog({"book-new"}, "book-new");
  AppState& s = loadState();
  const Bytes appKey(32, 0x77);
  // The lock is on and the app key is present, which together mean unlocked; taking the app key
  // away below makes it locked.
  s.appLock().on = true;
  access().appKey() = appKey;
  std::optional<Bytes> made;
  runToEnd([&]() -> QCoro::Task<> { made = co_await access().ensureBmk("book-new"); }());
  ASSERT_TRUE(made);
  EXPECT_FALSE(secrets->entries().contains("bmk_book-new"));
  // The new key can be read back with the app key, and the device slot checked above stays empty,
  // so the lock is not bypassed by a second copy.
  EXPECT_EQ(valueOf(vault->loadAppWrap("book-new", appKey)), made);
  // Locked, nothing is made or handed out.
  access().bmkCache().clear();
  access().appKey().reset();
  // The variable still holds the earlier key, so finding it empty afterwards proves that the call
  // answered with none. Unlike the refused books above, a locked app gives an empty result and
  // does not throw.
  runToEnd([&]() -> QCoro::Task<> { made = co_await access().ensureBmk("book-other"); }());
  EXPECT_FALSE(made);
  s.appLock().on = false;
}

}  // namespace
}  // namespace voma::tests
