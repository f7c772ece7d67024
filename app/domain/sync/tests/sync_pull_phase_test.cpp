#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <functional>

#include "domain/sync/sync_locked.h"
#include "domain/sync/tests/pull_rig.h"

namespace voma {
namespace {

using test::PullRig;
using test::txPut;

std::int64_t applied(PullRig& rig) { return rig.state().value("applied", std::int64_t{-1}); }

bool queried(const std::vector<std::string>& queries, const std::string& part) {
  return std::any_of(queries.begin(), queries.end(), [&](const std::string& q) { return q.find(part) != std::string::npos; });
}

TEST(SyncPullPhase, AFirstPullReadsFromZeroAndLeavesEveryMarkerInPlace) {
  PullRig rig;
  rig.bucket("acc-1");
  for (int i = 1; i <= 5; ++i) rig.put("acc-1", txPut("t" + std::to_string(i), "acc-1"));
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  rig.args.onPullProgress = [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); };
  const SyncReport report = rig.pull();
  EXPECT_FALSE(report.status);
  EXPECT_EQ(rig.pulledTxIds().size(), 5u);
  const Json state = rig.state();
  EXPECT_EQ(state["applied"], 5);
  EXPECT_EQ(state["readBack"], 3);
  EXPECT_EQ(state["catchUp"], 2);
  EXPECT_EQ(state["durablePages"], 2);
  EXPECT_TRUE(state["synced"].contains("tx:t1:acc-1"));
  EXPECT_EQ(progress, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 0}, {5, 5}}));
}

TEST(SyncPullPhase, TheReadPositionStartsAgainFromZeroWhenAMarkerIsMissingOrAKeyMoved) {
  struct Row {
    const char* dropped;  // a marker taken out of a finished state
    bool moved;
    std::int64_t from;
  };
  for (const Row& row : std::vector<Row>{{nullptr, false, 500}, {nullptr, true, 0}, {"readBack", false, 0},
                                         {"catchUp", false, 0}, {"durablePages", false, 0}}) {
    PullRig rig;
    rig.readUpTo(500);
    if (row.dropped) {
      Json state = rig.state();
      state.erase(row.dropped);
      rig.saveState(state);
    }
    rig.grants.moved = row.moved;
    rig.pull();
    EXPECT_EQ(rig.server.opsQueries().at(0), "/v1/books/book1/ops?after=" + std::to_string(row.from) + "&limit=1024")
        << (row.dropped ? row.dropped : "moved");
  }
}

TEST(SyncPullPhase, TheAppliedSeqMovesOnlyAfterEachPageIsStored) {
  PullRig rig;
  rig.client->pageLimits()[rig.server.address() + "|" + rig.server.pin()] = 128;
  rig.bucket("acc-1");
  for (int i = 1; i <= 200; ++i) rig.put("acc-1", txPut("t" + std::to_string(i), "acc-1"));
  std::vector<std::int64_t> seenWhenStoring;
  rig.args.onPageStored = [&]() -> QCoro::Task<void> {
    seenWhenStoring.push_back(applied(rig));
    co_return;
  };
  EXPECT_FALSE(rig.pull().status);
  EXPECT_EQ(seenWhenStoring, (std::vector<std::int64_t>{-1, 128}));
  EXPECT_EQ(applied(rig), 200);
}

// Waits, letting the event loop run, until `done` holds or two seconds passed;
// whether it held.
QCoro::Task<bool> eventually(std::function<bool()> done) {
  for (int waited = 0; waited < 2000; waited += 5) {
    if (done()) co_return true;
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
  }
  co_return false;
}

// Whether the server is asked, within two seconds, for the page after `after`.
QCoro::Task<bool> askedAfter(PullRig& rig, std::int64_t after) {
  const std::string part = "after=" + std::to_string(after) + "&";
  std::function<bool()> asked = [&rig, part] { return queried(rig.server.opsQueries(), part); };
  co_return co_await eventually(std::move(asked));
}

// The next page is asked for while one is taken in, yet nothing of it is handed
// over, nor does the read position pass the page before it, until that one is stored.
TEST(SyncPullPhase, APageFetchedAheadWaitsForTheOneBeforeItToBeStored) {
  PullRig rig;
  rig.client->pageLimits()[rig.server.address() + "|" + rig.server.pin()] = 128;
  rig.bucket("acc-1");
  std::vector<std::string> expected;
  for (int i = 1; i <= 300; ++i) {
    rig.put("acc-1", txPut("t" + std::to_string(i), "acc-1"));
    expected.push_back("t" + std::to_string(i));
    if (i == 128) expected.push_back("stored at -1");
    if (i == 256) expected.push_back("stored at 128");
  }
  expected.push_back("stored at 256");
  std::vector<std::string> events;
  std::vector<bool> nextAsked;
  rig.args.onPulled = [&](Json record) -> QCoro::Task<void> {
    events.push_back(record["tx"]["id"].get<std::string>());
    co_return;
  };
  rig.args.onPageStored = [&]() -> QCoro::Task<void> {
    const std::int64_t before = applied(rig);
    events.push_back("stored at " + std::to_string(before));
    const std::int64_t pageEnd = before < 0 ? 128 : before + 128;
    if (pageEnd < 300) nextAsked.push_back(co_await askedAfter(rig, pageEnd));
  };
  EXPECT_FALSE(rig.pull().status);
  EXPECT_EQ(events, expected);
  EXPECT_EQ(nextAsked, (std::vector<bool>{true, true}));
  EXPECT_EQ(applied(rig), 300);
}

// A failure while the next page is on its way keeps the progress of the pages
// stored before it and nothing of the one fetched ahead.
TEST(SyncPullPhase, AStoreThatFailsWithTheNextPageOnItsWayKeepsOnlyTheStoredPages) {
  PullRig rig;
  rig.client->pageLimits()[rig.server.address() + "|" + rig.server.pin()] = 128;
  rig.bucket("acc-1");
  for (int i = 1; i <= 300; ++i) rig.put("acc-1", txPut("t" + std::to_string(i), "acc-1"));
  int stores = 0;
  bool nextAsked = false;
  rig.args.onPageStored = [&]() -> QCoro::Task<void> {
    if (++stores < 2) co_return;
    nextAsked = co_await askedAfter(rig, 256);
    throw SyncLocked();
  };
  EXPECT_THROW(rig.pull(), SyncLocked);
  EXPECT_TRUE(nextAsked);
  EXPECT_EQ(applied(rig), 128);
  EXPECT_EQ(rig.pulledTxIds().size(), 256u);
}

// A large book's state is saved during a pull only as it grows by half, so a
// page is written while the next one is applied. A write that fails takes the
// position of the pages after the last save with it: the next round reads them
// again, and the saved digests name no record of a page not written.
TEST(SyncPullPhase, AWriteThatFailsWhileTheNextPageIsAppliedIsReadAgainNextRound) {
  PullRig rig;
  rig.client->pageLimits()[rig.server.address() + "|" + rig.server.pin()] = 256;
  rig.readUpTo(0);
  Json state = rig.state();
  for (int i = 0; i < 4096; ++i) state["synced"]["tx:old" + std::to_string(i) + ":acc-1"] = "d";
  rig.saveState(state);
  rig.bucket("acc-1");
  for (int i = 1; i <= 2480; ++i) rig.put("acc-1", txPut("t" + std::to_string(i), "acc-1"));
  // After page 8 the state has grown by half and is saved; page 9's write
  // fails once page 10, the last, was handed over while it ran.
  int writes = 0;
  bool nextAppliedMeanwhile = false;
  rig.args.onPageStored = [&]() -> QCoro::Task<void> {
    if (++writes < 9) co_return;
    nextAppliedMeanwhile = co_await eventually([&rig] { return rig.pulled.size() >= 2480; });
    throw SyncLocked();
  };
  EXPECT_THROW(rig.pull(), SyncLocked);
  EXPECT_TRUE(nextAppliedMeanwhile);
  EXPECT_EQ(applied(rig), 2048);
  const Json saved = rig.state()["synced"];
  EXPECT_TRUE(saved.contains("tx:t2048:acc-1"));
  EXPECT_FALSE(saved.contains("tx:t2049:acc-1"));
  EXPECT_FALSE(saved.contains("tx:t2305:acc-1"));

  rig.pulled.clear();
  const std::size_t asked = rig.server.opsQueries().size();
  rig.args.onPageStored = []() -> QCoro::Task<void> { co_return; };
  EXPECT_FALSE(rig.pull().status);
  EXPECT_EQ(rig.server.opsQueries().at(asked), "/v1/books/book1/ops?after=2048&limit=256");
  EXPECT_EQ(rig.pulledTxIds().size(), 432u);
  EXPECT_EQ(applied(rig), 2480);
}

TEST(SyncPullPhase, APageThatCannotBeStoredEndsThePullWithTheReadPositionUnmoved) {
  PullRig rig;
  rig.readUpTo(0);
  rig.bucket("acc-1");
  rig.put("acc-1", txPut("t1", "acc-1"));
  rig.args.onPageStored = []() -> QCoro::Task<void> { throw SyncLocked(); co_return; };
  EXPECT_THROW(rig.pull(), SyncLocked);
  EXPECT_EQ(applied(rig), 0);
}

TEST(SyncPullPhase, AStoppedPageKeepsTheLastGoodState) {
  PullRig rig;
  rig.readUpTo(30);
  rig.bucket("acc-1");
  for (int i = 1; i <= 60; ++i) rig.put("acc-1", txPut("t" + std::to_string(i), "acc-1"));
  rig.server.malformOp(rig.book.id, 40, test::OpMalformation::emptyBucket);
  rig.args.queueKeys = {"header", "tx:t1"};
  const SyncReport report = rig.pull();
  EXPECT_EQ(report.status, "read");
  EXPECT_EQ(report.failedKeys, rig.args.queueKeys);
  EXPECT_EQ(rig.pulledTxIds().size(), 9u);
  EXPECT_EQ(applied(rig), 30);
  EXPECT_EQ(rig.pagesStored, 0);
}

// A record whose box will not open never lets later records of the book go
// ahead of it: the pull stops there ("decrypt", reported as "read") and reads it
// again next time. Only a document's bucket stands aside as a gap, since nothing
// outside it depends on its order; the pull then ends "partial".
TEST(SyncPullPhase, ARecordThatWillNotOpenStopsThePullUnlessItIsADocuments) {
  struct Row {
    const char* bucket;
    Json record;
    const char* status;
    std::vector<std::string> handed;
    std::vector<std::string> held;
    std::int64_t applied;
  };
  const std::vector<Row> rows{
      {"acc-2", txPut("t2", "acc-2"), "read", {"t1"}, {}, 0},
      {"doc-1", Json{{"kind", "doc_put"}, {"doc", {{"id", "doc-1"}}}}, "partial", {"t1", "t3"}, {"doc-1"}, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bucket);
    PullRig rig;
    rig.readUpTo(0);
    rig.bucket("acc-1");
    rig.bucket(row.bucket);
    rig.put("acc-1", txPut("t1", "acc-1"));
    rig.put(row.bucket, row.record);
    rig.put("acc-1", txPut("t3", "acc-1"));
    rig.server.malformOp(rig.book.id, 2, test::OpMalformation::garbageCiphertext);
    const SyncReport report = rig.pull();
    EXPECT_EQ(report.status, row.status);
    EXPECT_EQ(report.heldBuckets, row.held);
    EXPECT_EQ(rig.pulledTxIds(), row.handed);
    EXPECT_EQ(applied(rig), row.applied);
  }
}

TEST(SyncPullPhase, HeldBucketsAreReadAgainFromJustBeforeTheirGapAtMost32APull) {
  PullRig rig;
  rig.readUpTo(0);
  Json state = rig.state();
  for (int i = 0; i < 40; ++i) {
    const std::string bucket = "doc-" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    state["pullGaps"][bucket] = i == 0 ? 1 : 40;
  }
  rig.saveState(state);
  const SyncReport report = rig.pull();
  EXPECT_EQ(report.status, "partial");
  std::vector<std::string> left;
  for (int i = 32; i < 40; ++i) left.push_back("doc-" + std::to_string(i));
  EXPECT_EQ(report.heldBuckets, left);
  const std::vector<std::string> queries = rig.server.opsQueries();
  EXPECT_TRUE(queried(queries, "after=0&limit=1024&bucket_id=doc-00"));
  EXPECT_TRUE(queried(queries, "after=39&limit=1024&bucket_id=doc-31"));
  EXPECT_FALSE(queried(queries, "bucket_id=doc-32"));
  EXPECT_EQ(rig.state()["pullGaps"].size(), 8u);
}

TEST(SyncPullPhase, ADocumentThatOpensLaterIsPickedUpByTheNextPull) {
  PullRig rig;
  rig.bucket("doc-1");
  rig.bucket("acc-1");
  for (int i = 1; i <= 11; ++i) rig.put("acc-1", txPut("t" + std::to_string(i), "acc-1"));
  rig.put("doc-1", Json{{"kind", "doc_put"}, {"doc", {{"id", "doc-1"}}}});
  const Bytes realKey = rig.keys.at("doc-1");
  Json state = rig.state();
  state["deks"]["doc-1"] = bytesToBase64(test::freshBucketKey());  // a key that does not fit yet
  rig.saveState(state);
  EXPECT_EQ(rig.pull().heldBuckets, std::vector<std::string>{"doc-1"});
  EXPECT_EQ(rig.state()["pullGaps"]["doc-1"], 12);

  state = rig.state();
  state["deks"]["doc-1"] = bytesToBase64(realKey);
  rig.saveState(state);
  rig.pulled.clear();
  const SyncReport report = rig.pull();
  EXPECT_FALSE(report.status);
  EXPECT_TRUE(report.heldBuckets.empty());
  EXPECT_TRUE(queried(rig.server.opsQueries(), "after=11&limit=1024&bucket_id=doc-1"));
  ASSERT_EQ(rig.pulled.size(), 1u);
  EXPECT_EQ(rig.pulled[0]["kind"], "doc_put");
}

TEST(SyncPullPhase, ANewGrantIsReadOnItsOwnUnlessTheWholeBookIsReadAgain) {
  for (const bool fromZero : {false, true}) {
    PullRig rig;
    rig.readUpTo(10);
    if (fromZero) rig.grants.moved = true;
    rig.grants.added = {"acc-2"};
    rig.pull();
    EXPECT_EQ(queried(rig.server.opsQueries(), "after=0&limit=1024&bucket_id=acc-2"), !fromZero);
  }
}

// Buckets read in full are remembered; one whose key arrives later is read from 0 on its own.
TEST(SyncPullPhase, AGrantedBucketNotYetReadInFullIsCaughtUpOnce) {
  PullRig rig;
  rig.bucket("acc-1");
  rig.put("acc-1", txPut("t1", "acc-1"));
  rig.grants.granted = std::set<std::string>{"acc-1", "acc-2"};  // no key for acc-2 yet
  rig.pull();
  EXPECT_EQ(rig.state()["readGrants"], (Json{"acc-1"}));

  rig.bucket("acc-2");
  rig.put("acc-2", txPut("t2", "acc-2"));
  rig.pull();
  EXPECT_TRUE(queried(rig.server.opsQueries(), "after=0&limit=1024&bucket_id=acc-2"));
  EXPECT_EQ(rig.state()["readGrants"], (Json{"acc-1", "acc-2"}));
  const std::size_t asked = rig.server.opsQueries().size();
  rig.pull();
  EXPECT_EQ(rig.server.opsQueries().size(), asked + 1);  // the whole book only
}

TEST(SyncPullPhase, AJoinedBookWaitsUntilItsFirstPullBroughtEverythingItNeeds) {
  PullRig rig;
  const std::string own = "acl-" + rig.device.id;
  rig.bucket("header");
  rig.bucket(own);
  rig.put("header", Json{{"kind", "header_put"}, {"name", "Club"}});
  rig.put(own, Json{{"kind", "acl_put"}});
  Json state = rig.state();
  state["awaitPull"] = true;
  state["joined"] = true;
  rig.saveState(state);
  rig.args.queueKeys = {"acl"};
  rig.grants.caps = {{"header", "read"}, {own, "read"}, {"acc-1", "read"}};  // no key for acc-1 yet
  const SyncReport waiting = rig.pull();
  EXPECT_EQ(waiting.status, "submit");
  EXPECT_EQ(waiting.failedKeys, rig.args.queueKeys);
  EXPECT_FALSE(waiting.joinPullFinished);
  EXPECT_EQ(rig.state().value("awaitPull", Json(false)), Json(true));

  // The header and access list came in the first pull and stay counted; once
  // everything is there the book stops waiting for good, and the report says
  // the mark is off in the saved state.
  rig.bucket("acc-1");
  const SyncReport joined = rig.pull();
  EXPECT_FALSE(joined.status);
  EXPECT_TRUE(joined.joinPullFinished);
  EXPECT_FALSE(rig.state().contains("awaitPull"));
  EXPECT_EQ(rig.state().value("joined", Json(false)), Json(true));
}

}  // namespace
}  // namespace voma
