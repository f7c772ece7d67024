// The state ends while its tasks are suspended (quitting during an opening, a
// failed start-up): nothing it left behind may touch it or write afterwards.
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include "domain/money/fx_client.h"
#include "domain/vault/sqlite_db.h"
#include "state/setup/book_setup.h"
#include "state/tests/ledger_fixture.h"
#include "state/catalog/book_catalog.h"
#include "state/profile/app_lock.h"
#include "state/ledger/book_ledger.h"
#include "state/catalog/book_opening.h"
#include "tests/event_pump.h"

namespace voma::tests {
namespace {

using namespace std::chrono_literals;

const Bytes kBookKey(32, 0xa1);

// A secure store that answers only at a later turn of the event loop, as the
// system keychain does, once `slow` is set.
class SlowSecretStore : public MemorySecretStore {
 public:
  QCoro::Task<std::optional<std::string>> read(std::string key) override {
    co_await pause();
    co_return co_await MemorySecretStore::read(std::move(key));
  }
  QCoro::Task<void> write(std::string key, std::string value) override {
    co_await pause();
    co_await MemorySecretStore::write(std::move(key), std::move(value));
  }
  QCoro::Task<void> remove(std::string key) override {
    co_await pause();
    co_await MemorySecretStore::remove(std::move(key));
  }
  bool slow = false;

 private:
  QCoro::Task<> pause() {
    if (slow) co_await QCoro::sleepFor(5ms);
  }
};

// Counts what the state asks of the sync side.
class CountingSync : public CloudCoordination {
 public:
  void syncIfEntered(const std::string& bookId) override {
    ++calls;
    CloudCoordination::syncIfEntered(bookId);
  }
  void pushCloud(const std::string& bookId) override {
    ++calls;
    CloudCoordination::pushCloud(bookId);
  }
  int calls = 0;
};

Tx txOf(const std::string& bookId, int i) {
  Tx tx;
  tx.id = "t-" + std::to_string(i);
  tx.bookId = bookId;
  tx.amountCents = 100 + i;
  tx.accountId = "a-1";
  tx.happenedAt = Clock::fromMillis(1700000000000 + i);
  return tx;
}

class LifetimeTest : public LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    secrets = slowSecrets;
    outbox = countingSync;
  }

  // Every row of the vault and the preferences, as stored now.
  std::string storedNow() const {
    std::string all;
    SqliteDb db(paths.appSupportDir / kVaultFileName, SqliteDb::Mode::readOnly);
    auto rows = db.prepare("SELECT book_id, kind, id, rev, deleted, cipher FROM blobs ORDER BY rowid");
    while (rows.step()) {
      all += rows.text(0) + "/" + rows.text(1) + "/" + rows.text(2) + "/" + std::to_string(rows.integer(3)) + "/" +
             std::to_string(rows.integer(4)) + "/" + rows.text(5) + "\n";
    }
    QFile prefs(prefsFile());
    if (prefs.open(QIODevice::ReadOnly)) all += prefs.readAll().toStdString();
    return all;
  }

  std::int64_t rowsOfKind(const std::string& kind) const {
    SqliteDb db(paths.appSupportDir / kVaultFileName, SqliteDb::Mode::readOnly);
    auto count = db.prepare("SELECT COUNT(*) FROM blobs WHERE kind = ? AND deleted = 0");
    count.bind(1, kind);
    count.step();
    return count.integer(0);
  }

  // Ends the state where it stands, then lets whatever it left suspended run
  // out; nothing may be written meanwhile and nothing may ask the sync side.
  void endStateMidway() {
    const int callsBefore = countingSync->calls;
    state.reset();
    const std::string atEnd = storedNow();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 150) pumpEvents();
    EXPECT_EQ(storedNow(), atEnd) << "written after the state was gone";
    EXPECT_EQ(countingSync->calls, callsBefore) << "the sync side was asked after the state was gone";
  }

  // A book in the vault, with its key slot, a configuration and `txCount` rows.
  void storeBook(const std::string& bookId, int txCount) {
    std::unique_ptr<BookStore> vault = openVault();
    runToEnd(vault->saveDeviceWrap(bookId, kBookKey));
    BookConfigPayload config;
    config.book.id = bookId;
    config.book.name = "Book " + bookId;
    config.categories = std::vector<Category>{};
    vault->writeConfigPayload(kBookKey, bookId, config.toJson(), 1);
    std::vector<PayloadItem> items;
    for (int i = 0; i < txCount; ++i) items.push_back({txOf(bookId, i).id, txOf(bookId, i).toJson()});
    vault->putPayloadBatch(kBookKey, bookId, items, 1);
  }

  std::shared_ptr<SlowSecretStore> slowSecrets = std::make_shared<SlowSecretStore>();
  std::shared_ptr<CountingSync> countingSync = std::make_shared<CountingSync>();
};

TEST_F(LifetimeTest, AnOpeningStopsWhenTheStateEnds) {
  // Rows opened on a worker, and more rows than one page, read with the event loop
  // running between the pages.
  for (const int rows : {500, 3000}) {
    SCOPED_TRACE(rows);
    const std::string bookId = "book-" + std::to_string(rows);
    storeBook(bookId, rows);
    setPref("book_catalog",
            QString::fromStdString(Json{{"currentBookId", bookId}, {"books", Json::array({Json{{"id", bookId}, {"name", bookId}}})}}.dump()));
    setPref("data_rev", 2);
    AppStateEnv e = env();
    e.sync = countingSync;
    runToEnd([&]() -> QCoro::Task<> { state = co_await AppState::load(e); }());
    runToEnd(state->flushPendingWrites().settled());

    state->opening().requestBook(bookId);
    ASSERT_EQ(state->opening().openingBookId(), bookId) << "the opening is still under way";
    endStateMidway();
  }
}

TEST_F(LifetimeTest, QueuedWritesNeverStartAfterTheStateEnds) {
  AppState& s = withBook();
  asOwner();
  flush();
  access().bmkCache().clear();  // the first write waits for the secure store
  slowSecrets->slow = true;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(s.ledger().addTx("a-cny", 100 + i, std::nullopt, Clock::now(), TxType::expense), PostTxResult::posted);
  }
  endStateMidway();
  EXPECT_EQ(rowsOfKind("tx"), 0);
}

TEST_F(LifetimeTest, ARateRefreshStopsWhenTheStateEnds) {
  AppState& s = withBook();
  asOwner();
  runToEnd(writeFxApiKey(*secrets, QStringLiteral("key")));
  access().fx()["b1"].useProvider = true;
  flush();
  s.setup().setFxFetcher([](QString) -> QCoro::Task<FxFetchOutcome> {
    co_await QCoro::sleepFor(10ms);
    FxFetchOutcome answer = FxFetch{{{"USD", 1.0}, {"CNY", 7.1}}, 1'800'003'600, 1'800'000'000};
    co_return answer;
  });
  QCoro::Task<bool> refresh = s.setup().refreshFx();
  ASSERT_FALSE(refresh.isReady());
  endStateMidway();
  EXPECT_TRUE(refresh.isReady()) << "the refresh ran out instead of waiting for ever";
}

TEST_F(LifetimeTest, ARemovalWaitingForItsNoticeEndsWithTheState) {
  AppState& s = withBook();
  asOwner();
  runToEnd(s.persistBook("b1"));
  const std::int64_t configRows = rowsOfKind("config");
  ASSERT_GT(configRows, 0);
  QCoro::Task<CloudWord> removal = s.catalog().deleteBookHere("b1", true);
  ASSERT_TRUE(s.catalog().pendingRemovedBook());
  endStateMidway();
  EXPECT_TRUE(removal.isReady()) << "the removal ran out instead of waiting for ever";
  EXPECT_EQ(rowsOfKind("config"), configRows) << "the book was wiped without its acknowledgement";
}

TEST_F(LifetimeTest, AnAppLockWipeStopsWhenTheStateEnds) {
  AppState& s = withBook();
  asOwner();
  runToEnd(s.persistBook("b1"));
  const std::int64_t configRows = rowsOfKind("config");
  slowSecrets->slow = true;
  QCoro::Task<> wipe = s.appLock().wipe();
  ASSERT_FALSE(wipe.isReady());
  endStateMidway();
  EXPECT_TRUE(wipe.isReady());
  EXPECT_EQ(rowsOfKind("config"), configRows) << "books were dropped after the state was gone";
}

}  // namespace
}  // namespace voma::tests
