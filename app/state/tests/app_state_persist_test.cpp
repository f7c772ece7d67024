// Book persistence on the write chains, against a real vault in a temporary folder.
#include <QCoro/QCoroTimer>
#include <QTimer>

#include "domain/sync/sync_locked.h"
#include "state/tests/state_fixture.h"
#include "state/profile/app_lock.h"
#include "state/figures/book_figures.h"

namespace voma::tests {
namespace {

// Exercises how AppState saves books, transaction rows, the catalog and dashboard cards. Each save
// call returns a Pending that the tests either inspect at once or drive to its end with runToEnd,
// and the results are then read back from the vault or the preferences rather than from memory
// alone. The tests depend on when the event loop turns: calls made without a turn between them are
// queued together, which decides what joins, what is captured and what fails. This key seals the
// test book, so the same bytes serve for writing and reading back.
const Bytes kKey(32, 0x5a);

class PersistTest : public StateFixture {
 protected:
  // A loaded book "b1" whose key is in the secure store.
  AppState& withBook() {
    AppState& s = loadState();
    runToEnd(s.store()->saveDeviceWrap("b1", kKey));
    s.books = {Book::fromJson(Json{{"id", "b1"}, {"name", "Home"}})};
    s.currentBookId = "b1";
    // persistBook writes only books listed here; the first test clears the set to show it.
    access().loaded().insert("b1");
    return s;
  }

  std::optional<Json> config() { return state->store()->readConfigPayload(kKey, "b1"); }

  static Tx tx(const std::string& id, std::int64_t cents = 100) {
    return Tx::fromJson(Json{{"id", id}, {"bookId", "b1"}, {"happenedAt", 0}, {"amountCents", cents}});
  }

  Json catalogInFile() { return Json::parse(prefInFile("book_catalog").toStdString()); }

  // Gives the error text, or "none" on success, so one comparison catches both a missing failure
  // and a wrong one.
  static std::string failureOf(const Pending& pending) {
    try {
      runToEnd(pending);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "none";
  }
};

TEST_F(PersistTest, ABookThatIsNotLoadedIsNotWritten) {
  AppState& s = withBook();
  access().loaded().clear();
  // Without requireDurable a skipped write counts as finished; with it the caller gets "locked",
  // so a save that must reach the disk cannot be lost silently.
  const Pending skipped = s.persistBook("b1");
  EXPECT_TRUE(skipped.isDone());
  EXPECT_FALSE(skipped.failed());
  EXPECT_EQ(failureOf(s.persistBook("b1", {.requireDurable = true})), "locked");
  EXPECT_EQ(failureOf(s.persistBook("", {.requireDurable = true})), "locked");
  EXPECT_FALSE(config());
}

TEST_F(PersistTest, WritesOfOneBookRunInOrderAndTheLastPayloadWins) {
  AppState& s = withBook();
  // Gives the first write a shortcut row, so that the second has something to remove.
  access().shortcuts() = {ComposeShortcut::fromJson(Json{{"id", "s-1"}, {"bookId", "b1"}})};
  const Pending first = s.persistBook("b1");
  s.books[0].name = "Renamed";  // a later change travels with the next write only
  access().shortcuts().clear();
  const Pending second = s.persistBook("b1");
  // Only the second write is awaited: the first must already be done by then, because writes of
  // one book run in order.
  runToEnd(second);
  EXPECT_TRUE(first.isDone());
  EXPECT_FALSE(first.failed());
  ASSERT_TRUE(config());
  EXPECT_EQ((*config())["book"]["name"], "Renamed");
  EXPECT_EQ(access().revConfig().at("b1"), s.store()->revisionMarks("b1").config);
  EXPECT_TRUE(s.store()->payloadIds("b1", "shortcut").empty()) << "the second write removed the shortcut row";
  EXPECT_EQ(Json::parse(pref("book_catalog").toStdString())["books"][0]["name"], "Renamed");
}

TEST_F(PersistTest, AFailedWriteIsReportedAndDoesNotBlockTheNext) {
  AppState& s = withBook();
  // With the key no longer cached, the write has to ask the secure store, where the failure is set
  // up.
  access().bmkCache().clear();
  QStringList failures;
  QObject::connect(&s, &AppState::writeFailed, &s, [&](const QString& what, const QString&) { failures << what; });
  secrets->setFailing(true);
  const Pending failing = s.persistBook("b1");
  // The store fails only during the persistBook call itself, so the key is looked up there and not
  // in a later turn of the event loop.
  secrets->setFailing(false);
  const Pending next = s.persistBook("b1");
  EXPECT_EQ(failureOf(failing), "locked");
  runToEnd(next);
  EXPECT_TRUE(config());
  EXPECT_EQ(failures, QStringList{"book b1"});
}

TEST_F(PersistTest, TransactionRowsAndMarkersRaiseTheLedgerRevision) {
  AppState& s = withBook();
  s.persistTx(tx("tx-1"));
  s.persistTx(tx("tx-2"));
  runToEnd(s.forgetTx(tx("tx-1")));
  // A blank id uses up no revision: two saves and one real deletion make 3.
  runToEnd(s.forgetTx(tx("")));
  EXPECT_EQ(access().revLedger().at("b1"), 3);
  EXPECT_FALSE(s.store()->readPayload(kKey, "b1", "tx-1", "tx")) << "a deleted marker reads as nothing";
  ASSERT_TRUE(s.store()->readPayload(kKey, "b1", "tx-2", "tx"));
  EXPECT_EQ((*s.store()->readPayload(kKey, "b1", "tx-2", "tx"))["amountCents"], 100);

  // While locked nothing is written and no revision is used up.
  s.appLock().on = true;
  // The call ends without an error although nothing was stored, unlike the pull with its last
  // argument true in the next test.
  runToEnd(s.persistTx(tx("tx-3")));
  EXPECT_EQ(access().revLedger().at("b1"), 3);
  EXPECT_FALSE(s.store()->readPayload(kKey, "b1", "tx-3", "tx"));
  s.appLock().on = false;
}

TEST_F(PersistTest, BatchesUseConsecutiveRevisionsAndReportProgress) {
  AppState& s = withBook();
  for (int i = 0; i < 300; ++i) s.transactions.push_back(tx("tx-" + std::to_string(i)));
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  std::vector<Tx> all = s.transactions;
  runToEnd(s.persistPulledTxs(all, [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); }));
  EXPECT_EQ(access().revLedger().at("b1"), 300);
  // Progress starts at 0 and moves in slices of 128 rows: 128, 256, then the remaining 44 to reach
  // 300.
  EXPECT_EQ(progress, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 300}, {128, 300}, {256, 300}, {300, 300}}));
  EXPECT_EQ(s.store()->payloadIds("b1", "tx").size(), 300u);
  s.appLock().on = true;
  EXPECT_EQ(failureOf(s.persistPulledTxs({tx("tx-x")}, {}, true)), "locked");
  s.appLock().on = false;
}

// A large pull is sealed and stored on a worker: the UI thread goes on serving
// events between the slices, and the rows still carry consecutive revisions.
TEST_F(PersistTest, PulledRowsAreSealedAndStoredWhileTheUiThreadServesEvents) {
  AppState& s = withBook();
  // Starting from 40, the 300 rows must end at revision 340.
  access().revLedger()["b1"] = 40;
  std::vector<Tx> all;
  for (int i = 0; i < 300; ++i) all.push_back(tx("tx-" + std::to_string(i), i));
  const Pending writing = s.persistPulledTxs(all, {}, true);
  int turnsWhileWriting = 0;
  QTimer ticker;
  // A zero interval fires on every turn of the event loop; turns after the write has finished are
  // not counted.
  QObject::connect(&ticker, &QTimer::timeout, [&] { turnsWhileWriting += writing.isDone() ? 0 : 1; });
  ticker.start(0);
  runToEnd(writing);
  EXPECT_GE(turnsWhileWriting, 3) << "the event loop turns while the rows are written";
  EXPECT_EQ(access().revLedger().at("b1"), 340);
  EXPECT_EQ(s.store()->revisionMarks("b1").ledger, 340) << "revisions continue from the book's mark";
  EXPECT_EQ(s.store()->payloadIds("b1", "tx").size(), 300u);
  ASSERT_TRUE(s.store()->readPayload(kKey, "b1", "tx-299", "tx"));
  EXPECT_EQ((*s.store()->readPayload(kKey, "b1", "tx-299", "tx"))["amountCents"], 299);
}

TEST_F(PersistTest, TheCatalogIsWrittenCompactlyWithTheStateAtWriteTime) {
  AppState& s = withBook();
  Book covered = Book::fromJson(Json{{"id", "b2"}, {"name", "Trip"}, {"mode", "private"}});
  covered.coverPath = "/c.png";
  covered.coverWant = "";
  s.books.push_back(covered);
  access().modeKnown().insert("b2");
  // The microseconds must survive in the stored month, hence the odd fraction.
  s.figures().month = Clock::fromLocal(LocalTime{2024, 3, 5, 10, 20, 30, 123456, 0});
  const Pending first = s.persistCatalog();
  s.currentBookId = "b2";  // queued writes each store the latest state
  runToEnd(s.persistCatalog());
  EXPECT_FALSE(first.failed());
  // Compared as text, so key order and missing spaces count too. The empty coverWant leaves no
  // key, and only b2, entered in modeKnown, carries a mode.
  EXPECT_EQ(pref("book_catalog").toStdString(),
            R"({"currentBookId":"b2","seq":100,"month":"2024-03-05T10:20:30.123456","books":[)"
            R"({"id":"b1","name":"Home"},{"id":"b2","name":"Trip","cover":"/c.png","mode":"private"}]})");
}

// Changes made one after another while a catalog write waits join it: one write,
// one report when it fails; the next write stores it all the same, unchanged or not.
TEST_F(PersistTest, QuickCatalogChangesJoinOneWriteAndAFailedOneIsWrittenAgain) {
  AppState& s = withBook();
  // Drains what loading and setup queued, so that the failures counted below come from this test's
  // own writes.
  runToEnd(s.flushPendingWrites());
  QStringList failures;
  QObject::connect(&s, &AppState::writeFailed, &s, [&](const QString& what, const QString&) { failures << what; });
  breakPreferencesFile();
  const Pending first = s.persistCatalog();
  s.books[0].name = "Renamed";
  // No event loop turn lies between the two calls, so the first write is still waiting and this
  // change joins it; both share one outcome.
  const Pending second = s.persistCatalog();
  EXPECT_EQ(failureOf(second), "the preferences could not be written");
  EXPECT_TRUE(first.isDone());
  EXPECT_TRUE(first.failed());
  EXPECT_EQ(failures, QStringList{"catalog"}) << "the two changes joined one write";

  repairPreferencesFile();
  // The name has not changed since the failed attempt, yet it must reach the file: a failed write
  // may not count as stored.
  runToEnd(s.persistCatalog());
  EXPECT_EQ(catalogInFile()["books"][0]["name"], "Renamed");
  EXPECT_EQ(failures.size(), 1);
}

// A change made while the catalog is being written goes to the file after it, so
// the file ends with the latest catalog, and a fresh state starts from it.
TEST_F(PersistTest, ACatalogChangedDuringItsWriteEndsInTheFileAsChanged) {
  AppState& s = withBook();
  runToEnd(s.flushPendingWrites());
  s.books[0].name = "First";
  const Pending first = s.persistCatalog();
  // Without this turn the second change would simply join the waiting write, as in the test
  // before.
  QCoreApplication::processEvents();  // the write begins
  s.books[0].name = "Second";
  access().seq() += 5;
  const Pending second = s.persistCatalog();
  runToEnd(second);
  EXPECT_FALSE(first.failed());
  const Json stored = catalogInFile();
  EXPECT_EQ(stored["books"][0]["name"], "Second");
  EXPECT_EQ(stored["seq"], access().seq());

  loadState();
  // Read through state, since s was bound before the reload.
  EXPECT_EQ(state->bookById("b1")->name, "Second");
}

TEST_F(PersistTest, FlushWaitsForEveryChainAndReportsAFailure) {
  AppState& s = withBook();
  EXPECT_TRUE(s.flushPendingWrites().isDone()) << "nothing queued: done at once";
  s.persistBook("b1");
  s.persistTx(tx("tx-1"));
  s.persistCatalog();
  bool trackedDone = false;
  // The 30 ms pause keeps this write open, so the flush below cannot be finished when it is first
  // checked.
  s.trackWrite(Pending::start([&]() -> QCoro::Task<> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(30));
    trackedDone = true;
  }));
  const Pending flush = s.flushPendingWrites();
  EXPECT_FALSE(flush.isDone());
  runToEnd(flush);
  EXPECT_TRUE(trackedDone);
  EXPECT_TRUE(config());
  EXPECT_TRUE(s.store()->readPayload(kKey, "b1", "tx-1", "tx"));

  access().bmkCache().clear();  // the next write must ask the secure store
  secrets->setFailing(true);
  s.persistBook("b1");
  secrets->setFailing(false);
  // The write failed without anyone awaiting it; the flush is where its error surfaces. The next
  // save and flush show that the error does not stick.
  EXPECT_EQ(failureOf(s.flushPendingWrites()), "locked");
  s.persistBook("b1");
  runToEnd(s.flushPendingWrites());
  s.setInForeground(false);
  EXPECT_FALSE(s.inForeground());
  EXPECT_TRUE(s.flushBeforeQuit(2000));
}

TEST_F(PersistTest, DashboardCardsAreWrittenCompactlyInOrder) {
  AppState& s = loadState();
  s.figures().persistDash();
  const Json cards = Json::parse(pref("dash_cards").toStdString());
  ASSERT_EQ(cards.size(), 5u);
  // Pins the key order of a card; the comparison below then shows that the stored text has no
  // extra spaces.
  EXPECT_EQ(cards[0].dump(), R"({"id":"d-today","type":"periodFlow","periods":["today"]})");
  EXPECT_EQ(pref("dash_cards").toStdString(), cards.dump());
}

}  // namespace
}  // namespace voma::tests
