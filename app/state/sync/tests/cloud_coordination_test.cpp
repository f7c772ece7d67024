// The coordination inside the real state: an edit queues its keys and a round
// pushes them, a failed pull keeps the failure with what still waits, catalog
// edits are stamped and recorded, and a burst of changes is written once.
#include <gtest/gtest.h>

#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_plain_records.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>

#include "domain/common/json.h"
#include "state/setup/book_setup.h"
#include "state/sync/tests/manual_sync_clock.h"
#include "state/sync/tests/stored_outbox.h"
#include "state/tests/ledger_fixture.h"
#include "state/members/book_members.h"
#include "state/ledger/book_ledger.h"

namespace voma::tests {
namespace {

const TimePoint kWhen = Clock::fromMillis(1'750'000'000'000);

// Answers each phase as told and keeps what it was handed.
class PhaseCloud : public OfflineCloudSync {
 public:
  std::optional<std::string> pullWord;
  std::vector<std::string> pullHeld;  // buckets whose records the pull held back
  std::vector<SyncBookArgs> calls;
  // Pages the pull hands over: `page` stands in for the appliers before each page
  // is stored.
  int pages = 0;
  std::function<void(int page)> page;
  std::function<void(int page)> pageStored;
  // Runs while the push is on its way, after the records were taken.
  std::function<void()> duringPush;
  // The book's sync state as the rounds read it; objects stored, by id.
  std::optional<SyncBookFacts> facts;
  std::vector<std::string> storedObjects;
  QCoro::Task<std::optional<SyncBookFacts>> bookFacts(std::string) override {
    std::optional<SyncBookFacts> copy = facts;  // g++ 12 moves a member named in co_return
    co_return copy;
  }
  QCoro::Task<CloudWord> putObject(Book, std::string, std::string objectId, Bytes) override {
    storedObjects.push_back(objectId);
    co_return std::nullopt;
  }
  // The server holds this owner's own buckets.
  QCoro::Task<CloudWord> ensureOwnerBuckets(Book, std::vector<std::string>, std::string, std::string) override {
    co_return std::nullopt;
  }
  QCoro::Task<SyncReport> syncBook(SyncBookArgs args) override {
    calls.push_back(args);
    SyncReport report;
    if (args.phase == CloudSyncPhase::pull) {
      for (int at = 0; at < pages; ++at) {
        page(at);
        co_await args.onPageStored();
        pageStored(at);
      }
      report.status = pullWord;
      report.heldBuckets = pullHeld;
      co_return report;
    }
    report.done = args.queueKeys;
    report.pushedCount = static_cast<std::int64_t>(args.queueKeys.size());
    for (const Tx& tx : *args.txs) report.digests["tx:" + tx.id] = syncPlainDigest(syncPlainJson(txSyncPlain(tx)));
    if (duringPush) std::exchange(duringPush, nullptr)();
    // As the sync client does: the catalog's digest is the one of the text it sent.
    if (args.catalogPlain) report.digests["catalog"] = syncPlainDigest(syncPlainJson(*args.catalogPlain));
    co_return report;
  }
};

// Counts the stored outbox writes.
class CountingCoordination : public CloudCoordination {
 public:
  explicit CountingCoordination(std::unique_ptr<SyncClock> clock) : CloudCoordination(std::move(clock)) {}
  QCoro::Task<> writeOutbox(QSettings& preferences) override {
    ++writes;
    co_await CloudCoordination::writeOutbox(preferences);
  }
  int writes = 0;
};

class CoordinationTest : public LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    auto manual = std::make_unique<ManualSyncClock>();
    clock = manual.get();
    counting = std::make_shared<CountingCoordination>(std::move(manual));
    outbox = counting;
    cloud = phases;
  }
  // What the state reports it could not write, by name.
  void watchFailures(AppState& s) {
    QObject::connect(&s, &AppState::writeFailed, &s, [this](const QString& what, const QString&) { failures << what; });
  }
  QStringList failures;
  std::shared_ptr<PhaseCloud> phases = std::make_shared<PhaseCloud>();
  std::shared_ptr<CountingCoordination> counting;
  ManualSyncClock* clock = nullptr;
};

TEST_F(CoordinationTest, AnEditIsPushedAndLeavesTheQueueWithACleanRecord) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  ASSERT_EQ(s.ledger().addTx("a-usd", 100, std::nullopt, kWhen, TxType::expense, {}), PostTxResult::posted);
  settle();
  ASSERT_FALSE(phases->calls.empty());
  const SyncBookArgs& push = phases->calls.back();
  EXPECT_EQ(push.phase, CloudSyncPhase::push);
  EXPECT_EQ(push.queueKeys, std::vector<std::string>{"tx:" + s.transactions.back().id});
  EXPECT_TRUE(outbox->pendingSyncKeys("b1").empty());
  EXPECT_EQ(outbox->syncErrorOf("b1"), "");
  EXPECT_FALSE(outbox->syncFailOf("b1"));
  EXPECT_EQ(storedOutbox(*prefs())["queue"], Json::array()) << "the taken keys are stored";
}

// The push is handed the entries whose keys wait, not the whole book's list.
TEST_F(CoordinationTest, APushCarriesOnlyTheQueuedEntries) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  for (const std::int64_t amount : {100, 200, 300}) {
    ASSERT_EQ(s.ledger().addTx("a-usd", amount, std::nullopt, kWhen, TxType::expense, {}), PostTxResult::posted);
  }
  settle();
  ASSERT_TRUE(outbox->pendingSyncKeys("b1").empty());
  const Tx middle = s.transactions[s.transactions.size() - 2];
  TxEdit edit;
  edit.id = middle.id;
  edit.accountId = middle.accountId;
  edit.amountCents = 250;
  edit.happenedAt = middle.happenedAt;
  ASSERT_TRUE(s.ledger().updateTx(edit));
  settle();
  const SyncBookArgs& push = phases->calls.back();
  ASSERT_EQ(push.phase, CloudSyncPhase::push);
  ASSERT_EQ(push.txs->size(), 1u);
  EXPECT_EQ(push.txs->front().id, middle.id);
  EXPECT_EQ(push.txs->front().amountCents, 250) << "the entry as it is now";
  EXPECT_TRUE(outbox->pendingSyncKeys("b1").empty());
}

TEST_F(CoordinationTest, AnEntryEditedDuringItsPushStaysQueuedAndTheRoundIsStillClean) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  phases->duringPush = [&] {
    const Tx& sent = s.transactions.back();
    TxEdit edit;
    edit.id = sent.id;
    edit.accountId = sent.accountId;
    edit.amountCents = 250;
    edit.happenedAt = sent.happenedAt;
    ASSERT_TRUE(s.ledger().updateTx(edit));
  };
  ASSERT_EQ(s.ledger().addTx("a-usd", 100, std::nullopt, kWhen, TxType::expense, {}), PostTxResult::posted);
  const std::string key = "tx:" + s.transactions.back().id;
  settle();
  std::vector<const SyncBookArgs*> pushes;
  for (const SyncBookArgs& call : phases->calls) {
    if (call.phase == CloudSyncPhase::push) pushes.push_back(&call);
  }
  ASSERT_EQ(pushes.size(), 2u) << "the edit goes in a round of its own";
  EXPECT_EQ(pushes[0]->txs->back().amountCents, 100);
  EXPECT_EQ(pushes[1]->queueKeys, std::vector<std::string>{key}) << "the edited entry stayed queued";
  EXPECT_EQ(pushes[1]->txs->back().amountCents, 250);
  EXPECT_FALSE(outbox->syncFailOf("b1")) << "a record that changed meanwhile is no failure";
  EXPECT_TRUE(outbox->pendingSyncKeys("b1").empty());
}

// The check of a push finds the book's entries by id in the list's order and
// indexes the list only as far as it looked: what it answers is the entry as
// the list holds it now, after the list moved before or past the indexed part.
TEST_F(CoordinationTest, TheLiveLookUpOfEntriesFollowsTheListAsItMoves) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  std::vector<std::string> ids;
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(s.ledger().addTx("a-usd", 100 + i, std::nullopt, kWhen, TxType::expense, {}), PostTxResult::posted);
    ids.push_back(s.transactions.back().id);
  }
  settle();
  const auto place = [&](const std::string& id) -> const Tx* {
    const auto found = std::find_if(s.transactions.begin(), s.transactions.end(),
                                    [&](const Tx& tx) { return tx.id == id; });
    return found == s.transactions.end() ? nullptr : &*found;
  };
  const SyncHost::LiveEntries find = access().syncHost().liveEntries("b1");
  EXPECT_EQ(find(ids[1]), place(ids[1]));
  EXPECT_EQ(find(ids[3]), place(ids[3]));
  EXPECT_EQ(find("t-never"), nullptr);

  // Put in front of the indexed part, then one taken out of it.
  Tx front = s.transactions.front();
  front.id = "t-front";
  s.transactions.insert(s.transactions.begin(), front);
  EXPECT_EQ(find("t-front"), place("t-front")) << "met only by looking again from the start";
  s.transactions.erase(s.transactions.begin() + static_cast<std::ptrdiff_t>(place(ids[2]) - s.transactions.data()));
  EXPECT_EQ(find(ids[2]), nullptr);
  for (const std::string& id : {ids[5], ids[0], ids[1], ids[3], ids[4]}) EXPECT_EQ(find(id), place(id)) << id;
  front.id = "t-second";
  s.transactions.insert(s.transactions.begin(), front);
  EXPECT_EQ(find(ids[4]), place(ids[4])) << "found where the list moved it, not where it was indexed";

  Tx other = s.transactions.front();
  other.id = "t-other";
  other.bookId = "b2";
  s.transactions.push_back(other);
  EXPECT_EQ(find("t-other"), nullptr) << "another book's entry is none of this book's";
}

// A large push's accepted entries are compared with the push's copies of them,
// and any that differ digested on workers: an entry edited while the check
// waits, or changed in the list during the push without being queued again,
// goes again, and only it.
TEST_F(CoordinationTest, AnEntryChangedDuringALargePushOrItsCheckGoesAgainAlone) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  std::vector<std::string> keys;
  for (int i = 0; i < 530; ++i) {
    ASSERT_EQ(s.ledger().addTx("a-usd", 100 + i, std::nullopt, kWhen, TxType::expense, {}), PostTxResult::posted);
    keys.push_back("tx:" + s.transactions.back().id);
  }
  settle();
  ASSERT_TRUE(outbox->pendingSyncKeys("b1").empty());
  const auto entryOf = [&](const std::string& id) {
    return std::find_if(s.transactions.begin(), s.transactions.end(), [&](const Tx& tx) { return tx.id == id; });
  };
  struct Row {
    const char* change;
    std::size_t at;  // in the second window of keys checked
    std::int64_t amount;
    bool whileChecked;  // made once the push is back, else while it is out
    std::function<void(Tx& entry, std::int64_t amount)> make;
  };
  const std::vector<Row> rows{
      {"edited through the ledger while the check waits", 520, 9999, true,
       [&](Tx& entry, std::int64_t amount) {
         TxEdit edit;
         edit.id = entry.id;
         edit.accountId = entry.accountId;
         edit.amountCents = amount;
         edit.happenedAt = entry.happenedAt;
         ASSERT_TRUE(s.ledger().updateTx(edit));
       }},
      // As binding this device's id rewrites the member references of entries.
      {"changed in the list during the push without being queued again", 515, 7777, false,
       [](Tx& entry, std::int64_t amount) { entry.amountCents = amount; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    const std::string changed = keys[row.at].substr(3);
    phases->duringPush = [&] {
      if (!row.whileChecked) return row.make(*entryOf(changed), row.amount);
      QTimer::singleShot(0, &s, [&] { row.make(*entryOf(changed), row.amount); });
    };
    phases->calls.clear();
    outbox->enqueue("b1", keys);
    runToEnd(s.syncBook("b1"));
    runToEnd(s.syncBook("b1"));
    settle();
    std::vector<const SyncBookArgs*> pushes;
    for (const SyncBookArgs& call : phases->calls) {
      if (call.phase == CloudSyncPhase::push && !call.queueKeys.empty()) pushes.push_back(&call);
    }
    // An edit's write that ends after the second round queues its entry once
    // more, so a slow vault may add a third push of the same entry.
    ASSERT_GE(pushes.size(), 2u) << "the change goes in a round of its own";
    EXPECT_EQ(pushes[0]->queueKeys, keys);
    for (std::size_t at = 1; at < pushes.size(); ++at) {
      const SyncBookArgs& again = *pushes[at];
      EXPECT_EQ(again.queueKeys, std::vector<std::string>{"tx:" + changed});
      ASSERT_EQ(again.txs->size(), 1u);
      EXPECT_EQ(again.txs->front().amountCents, row.amount);
    }
    EXPECT_TRUE(outbox->pendingSyncKeys("b1").empty());
  }
}

TEST_F(CoordinationTest, APullThatOnlyHeldRecordsBackLetsTheRoundPushWithoutANotice) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  phases->pullWord = "partial";
  phases->pullHeld = {"doc-waiting"};
  outbox->enqueue("b1", {"tx:t-1"});
  runToEnd(s.syncBook("b1"));
  ASSERT_EQ(phases->calls.size(), 2u);
  EXPECT_EQ(phases->calls.back().phase, CloudSyncPhase::push);
  EXPECT_FALSE(outbox->syncFailOf("b1"));

  phases->calls.clear();
  phases->pullHeld.clear();
  outbox->enqueue("b1", {"tx:t-2"});
  runToEnd(s.syncBook("b1"));
  EXPECT_EQ(phases->calls.size(), 1u) << "a partial pull without held buckets is a failed one: no push";
  EXPECT_TRUE(outbox->syncFailOf("b1"));
}

TEST_F(CoordinationTest, AFailedPullIsAFailureThatKeepsThePendingKeys) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  outbox->enqueue("b1", {"tx:t-1"});
  phases->pullWord = "connect";
  runToEnd(s.syncBook("b1"));
  ASSERT_TRUE(outbox->syncFailOf("b1"));
  EXPECT_EQ(outbox->syncFailOf("b1")->keys, std::vector<std::string>{"tx:t-1"});
  EXPECT_EQ(outbox->syncErrorOf("b1"), "connect");
  EXPECT_EQ(phases->calls.size(), 1u) << "no push after a failed pull";

  phases->pullWord.reset();
  runToEnd(s.syncBook("b1"));
  EXPECT_FALSE(outbox->syncFailOf("b1")) << "a clean round settles the notice";
  EXPECT_TRUE(outbox->lastSyncOf("b1"));
}

TEST_F(CoordinationTest, APullOfThreePagesStoresEachPageBeforeItsCursorAndNotifiesOnce) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  settle();
  const auto pulledTx = [](int page, int i) {
    Tx tx;
    tx.id = "p" + std::to_string(page) + "-" + std::to_string(i);
    tx.bookId = "b1";
    tx.accountId = "a-cny";
    tx.amountCents = 100 * page + i;
    tx.happenedAt = kWhen;
    return tx;
  };
  phases->pages = 3;
  phases->page = [&](int page) {
    for (int i = 0; i < 150; ++i) counting->pullBatch()->putTx(pulledTx(page, i));
  };
  std::vector<std::size_t> storedAtCursor;
  phases->pageStored = [&](int page) {
    storedAtCursor.push_back(row(pulledTx(page, 149).id) ? s.transactions.size() : 0);
  };
  int notifications = 0;
  QObject::connect(&s, &AppState::changed, [&] { ++notifications; });
  runToEnd(s.syncBook("b1"));
  EXPECT_EQ(notifications, 1) << "listeners hear of the pull once, at its end";
  EXPECT_EQ(storedAtCursor, (std::vector<std::size_t>{150, 300, 450})) << "each page is stored before its cursor";
  EXPECT_EQ(s.store()->payloadIds("b1", "tx").size(), 450u);
}

// Only the device (or, for an event without a device, the member) that closed a
// document pushes its closed state; the others only receive it.
TEST_F(CoordinationTest, AClosedDocumentIsQueuedOnlyByTheDeviceOrMemberThatClosedIt) {
  AppState& s = withBook(BookMode::private_);
  s.device.deviceId = "d0123abcd99";
  asOwner();
  const std::string me = s.device.deviceId;
  const std::string meMember = s.members().meOf("b1").id;
  struct Case {
    const char* name;
    BookDocStatus status;
    std::optional<std::string> lastDevice;
    std::string lastActor;
    bool queued;
  };
  const std::vector<Case> cases = {
      {"open", BookDocStatus::pending, std::string("d00000000aa"), "m-other", true},
      {"closed here", BookDocStatus::done, me, "m-other", true},
      {"closed on another device", BookDocStatus::done, std::string("d00000000aa"), meMember, false},
      {"closed by me without a device", BookDocStatus::rejected, std::nullopt, meMember, true},
      {"closed by another member without a device", BookDocStatus::voided, std::nullopt, "m-other", false},
  };
  for (const Case& each : cases) {
    BookDoc doc;
    doc.id = std::string("doc-") + each.name;
    doc.bookId = "b1";
    doc.status = each.status;
    BookDocEvent last;
    last.actorId = each.lastActor;
    last.deviceId = each.lastDevice;
    doc.events = {last};
    access().docs().push_back(doc);
    outbox->enqueue("b1", {"doc:" + doc.id});
    const std::vector<std::string> queue = outbox->pendingSyncKeys("b1");
    EXPECT_EQ(std::find(queue.begin(), queue.end(), "doc:" + doc.id) != queue.end(), each.queued) << each.name;
  }

  s.books[0].cloudInitializing = true;
  outbox->enqueue("b1", {"doc:doc-closed on another device"});
  const std::vector<std::string> queue = outbox->pendingSyncKeys("b1");
  EXPECT_NE(std::find(queue.begin(), queue.end(), "doc:doc-closed on another device"), queue.end())
      << "while the owner first publishes the book, every document is pushed";
}

TEST_F(CoordinationTest, AMerchantEditedWithTheClockBehindIsStampedAboveItsStampAndPushedAlone) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  const std::optional<Merchant> merchant = s.setup().addMerchant("Tea house");
  ASSERT_TRUE(merchant);
  settle();  // the round the new merchant started ends, files and all
  const std::int64_t ahead = clock->nowMs() + 10 * 60 * 1000;
  for (Merchant& each : s.merchants) each.at = ahead;
  outbox->stampCatalogEdits("b1", true);
  outbox->dequeue("b1", {"catalog"});
  const std::size_t before = phases->calls.size();
  ASSERT_TRUE(s.setup().updateMerchant("", merchant->id, "Tea garden"));
  EXPECT_EQ(s.merchants.back().at, ahead + 1);
  settle();
  ASSERT_GT(phases->calls.size(), before) << "the edit started a round of its own";
  const SyncBookArgs& push = phases->calls.back();
  ASSERT_TRUE(push.catalogPlain) << "the catalog is pushed";
  const std::optional<std::set<std::string>> edits = push.catalogEdits;
  ASSERT_TRUE(edits) << "only the edited entries, not the whole catalog";
  EXPECT_TRUE(edits->contains("catalog/merchants/" + merchant->id));
  for (const std::string& key : *edits) {
    EXPECT_TRUE(key.starts_with("catalog/merchants/") || key.starts_with("catalog/records/")) << key;
  }
}

TEST_F(CoordinationTest, FilesBehindPullGapsWaitForTheRoundAfterTheGapsClose) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  phases->facts = SyncBookFacts{};
  phases->facts->baseline.gapBuckets = {"a-usd"};
  std::vector<TxFile> files;
  for (const char* account : {"a-cny", "a-usd"}) {
    const std::optional<TxFile> file = resultOf(s.ledger().saveTxFile("b1", Bytes{1, 2, 3}, "text/plain", "r.txt"));
    ASSERT_TRUE(file);
    files.push_back(*file);
    TxExtras extras;
    extras.files = {*file};
    ASSERT_EQ(s.ledger().addTx(account, 500, std::nullopt, kWhen, TxType::expense, extras), PostTxResult::posted);
  }
  settle();
  runToEnd([&]() -> QCoro::Task<> { co_await outbox->syncBookNow("b1"); }());
  settle();
  EXPECT_EQ(phases->storedObjects, std::vector<std::string>{files[0].id});
  EXPECT_EQ(outbox->uploadsOf("b1"), (std::vector<SyncFileUp>{{"b1", files[1].id, "a-usd"}}))
      << "the file whose bucket has gaps waits";

  phases->facts->baseline.gapBuckets.clear();
  runToEnd([&]() -> QCoro::Task<> { co_await outbox->syncBookNow("b1"); }());
  settle();
  EXPECT_EQ(phases->storedObjects, (std::vector<std::string>{files[0].id, files[1].id}));
  EXPECT_TRUE(outbox->uploadsOf("b1").empty());
}

TEST_F(CoordinationTest, ABurstOfOutboxChangesIsWrittenOnce) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  settle();
  const int before = counting->writes;
  for (int i = 0; i < 200; ++i) {
    outbox->enqueue("b1", {"tx:t-" + std::to_string(i)});
    s.trackWrite(access().persistOutbox());
  }
  settle();
  EXPECT_EQ(counting->writes - before, 1);
  EXPECT_EQ(storedOutbox(*prefs())["queue"].size(), 200u) << "the one write holds the burst";
}

// A journal write that fails is reported as the outbox's; the next write stores
// the whole outbox, so what the failed one carried is not lost.
TEST_F(CoordinationTest, AFailedOutboxWriteIsReportedAndTheNextStoresItWhole) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  settle();
  watchFailures(s);
  const QString journal = outboxJournalPath(*prefs());
  QFile::remove(journal);
  ASSERT_TRUE(QDir().mkpath(journal)) << "a folder in the journal's place fails its writes";
  outbox->enqueue("b1", {"tx:t-1"});
  const Pending failing = access().persistOutbox();
  runToEnd(failing.settled());
  EXPECT_TRUE(failing.failed());
  EXPECT_EQ(failures, QStringList{"outbox"});

  ASSERT_TRUE(QDir(journal).removeRecursively());
  outbox->enqueue("b1", {"tx:t-2"});
  runToEnd(access().persistOutbox());
  const Json queue = storedOutbox(*prefs())["queue"];
  EXPECT_EQ(std::count(queue.begin(), queue.end(), "b1\ttx:t-1"), 1);
  EXPECT_EQ(std::count(queue.begin(), queue.end(), "b1\ttx:t-2"), 1);
}

// The voids are stored with the outbox's write, before its journal: one that
// fails is reported as the outbox's, and the next write stores the voids though
// they did not change since, so the journal never names a void the preferences lack.
TEST_F(CoordinationTest, TheVoidsGoWithTheOutboxAndAFailedWriteIsStoredByTheNext) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  settle();
  watchFailures(s);
  breakPreferencesFile();
  SyncVoid item;
  item.bookId = "b1";
  item.id = "t-1";
  item.accountId = "a-usd";
  outbox->queueVoid(item);
  outbox->enqueue("b1", {"void:t-1"});
  const Pending failing = access().persistOutbox();
  runToEnd(failing.settled());
  EXPECT_TRUE(failing.failed());
  EXPECT_TRUE(failures.contains("outbox"));
  const Json queue = storedOutbox(*prefs())["queue"];
  EXPECT_EQ(std::count(queue.begin(), queue.end(), "b1\tvoid:t-1"), 0) << "no journal before its voids";

  repairPreferencesFile();
  runToEnd(access().persistOutbox());
  const Json voids = Json::parse(prefInFile("sync_voids").toStdString());
  ASSERT_EQ(voids.size(), 1u);
  EXPECT_EQ(voids[0]["id"], "t-1");
  const Json stored = storedOutbox(*prefs())["queue"];
  EXPECT_EQ(std::count(stored.begin(), stored.end(), "b1\tvoid:t-1"), 1);
}

// An outbox kept whole in the preferences, as before the journal, is read; its
// first write puts it whole in the journal, and the next start reads that.
TEST_F(CoordinationTest, AnOutboxStoredInThePreferencesMovesToTheJournal) {
  setPref("sync_outbox", QStringLiteral(R"({"queue":["b1\ttx:old"],"sent":["b1\ttx:old"]})"));
  withBook(BookMode::private_);
  EXPECT_TRUE(outbox->outbox().isSent("b1", "tx:old"));
  outbox->enqueue("b1", {"tx:new"});
  state->trackWrite(access().persistOutbox());
  settle();
  EXPECT_EQ(storedOutbox(*prefs())["queue"], Json::array({"b1\ttx:old", "b1\ttx:new"}));

  state.reset();
  outbox = std::make_shared<CloudCoordination>();
  withBook(BookMode::private_);
  EXPECT_EQ(outbox->outbox().queueOf("b1"), (std::vector<std::string>{"tx:old", "tx:new"}));
  EXPECT_TRUE(outbox->outbox().isSent("b1", "tx:old"));
  EXPECT_FALSE(hasPref("sync_outbox")) << "once in the journal, the old value goes";
}

// An account another device deleted, pulled in the same round, is not sent.
TEST_F(CoordinationTest, AnAccountGoneBetweenQueueingAndPushingNeverSendsItsKey) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  settle();
  outbox->enqueue("b1", {"account:a-usd", "tx:t-1"});
  phases->pages = 1;
  phases->page = [&](int) { std::erase_if(s.accounts, [](const Account& each) { return each.id == "a-usd"; }); };
  phases->pageStored = [](int) {};
  runToEnd(s.syncBook("b1"));
  ASSERT_EQ(phases->calls.back().phase, CloudSyncPhase::push);
  const std::vector<std::string>& sent = phases->calls.back().queueKeys;
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "account:a-usd"), 0);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "tx:t-1"), 1);
  EXPECT_TRUE(outbox->pendingSyncKeys("b1").empty());
  EXPECT_FALSE(outbox->syncFailOf("b1"));
}

// A rename whose face the server has not taken goes out with the catalog, from
// a device that pushes the catalog only.
TEST_F(CoordinationTest, ARenamedBooksFaceIsQueuedOnlyByADeviceThatPushesTheCatalog) {
  AppState& s = withBook(BookMode::private_);
  struct Case {
    const char* name;
    bool owner;
    std::string facePushed;
    bool catalogSent;
  };
  const Case cases[] = {
      {"owner, the new name not pushed yet", true, "Old name", true},
      {"owner, the new name already pushed", true, "Home", false},
      {"plain member", false, "Old name", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.owner) {
      asOwner();
    } else {
      asMember({});
    }
    settle();
    counting->dequeue("b1", counting->outbox().queueOf("b1"));
    phases->calls.clear();
    counting->outbox().catalogEdits("b1") = {"catalog/book/name"};
    counting->outbox().setFacePushed("b1", c.facePushed);
    outbox->enqueue("b1", {"tx:t-1"});
    runToEnd(s.syncBook("b1"));
    ASSERT_FALSE(phases->calls.empty());
    const std::vector<std::string>& sent = phases->calls.back().queueKeys;
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "catalog"), c.catalogSent ? 1 : 0);
  }
}

// Access queued again as a repair is not pushed when the access print recorded
// after its last push is recent and still the book's.
TEST_F(CoordinationTest, AnAccessRepairThatChangesNothingIsDroppedWithoutAPush) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  settle();
  const std::string print = s.members().accessPrint("b1");
  constexpr std::int64_t kHour = 60 * 60 * 1000;
  struct Case {
    const char* name;
    std::int64_t age;
    std::string digest;
    bool withEntry;
    bool pushed;
  };
  const Case cases[] = {
      {"unchanged, recorded an hour ago", kHour, print, false, false},
      {"unchanged, but recorded eight days ago", 8 * 24 * kHour, print, false, true},
      {"access changed since", kHour, "another print", false, true},
      {"an entry waits with it", kHour, print, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    phases->calls.clear();
    counting->outbox().setAccessPrint("b1", AccessPrint{clock->nowMs() - c.age, c.digest});
    counting->enqueueKeys("b1", {"acl"}, true);
    if (c.withEntry) outbox->enqueue("b1", {"tx:t-1"});
    runToEnd(s.syncBook("b1"));
    const bool pushed = std::any_of(phases->calls.begin(), phases->calls.end(), [](const SyncBookArgs& call) {
      return call.phase == CloudSyncPhase::push && std::count(call.queueKeys.begin(), call.queueKeys.end(), "acl");
    });
    EXPECT_EQ(pushed, c.pushed);
    EXPECT_TRUE(outbox->pendingSyncKeys("b1").empty());
    EXPECT_FALSE(outbox->syncFailOf("b1"));
    const std::optional<AccessPrint> recorded = counting->outbox().accessPrintOf("b1");
    ASSERT_TRUE(recorded);
    if (c.pushed) {
      EXPECT_EQ(recorded->digest, print) << "a clean round that pushed the access records its print";
      EXPECT_EQ(recorded->at, clock->nowMs());
    }
  }
}

}  // namespace
}  // namespace voma::tests
