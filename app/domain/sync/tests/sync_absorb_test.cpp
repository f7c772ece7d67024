#include <gtest/gtest.h>

#include "domain/sync/sync_plain.h"
#include "domain/sync/tests/pull_rig.h"

namespace voma {
namespace {

using test::OpMalformation;
using test::PullRig;
using test::txPut;

SyncPageResult absorb(SyncRoundWork& work, std::int64_t after, const std::string& bucket = "") {
  return test::runSync(absorbSyncPage(work, after, bucket));
}

std::vector<std::string> txIds(int from, int to) {
  std::vector<std::string> ids;
  for (int i = from; i <= to; ++i) ids.push_back("t" + std::to_string(i));
  return ids;
}

// A spoilt operation at 40 of a page read after 30: nothing from it on is handed
// over, yet the page still says where the book's operations end.
TEST(SyncAbsorb, APageStopsAtItsFirstUnusableOperation) {
  struct Row {
    OpMalformation how;
    int lastHanded;
    std::vector<std::int64_t> failed;
  };
  for (const Row& row : std::vector<Row>{{OpMalformation::emptyBucket, 39, {}},
                                         {OpMalformation::missingSeq, 30, {}},
                                         {OpMalformation::garbageCiphertext, 39, {40}}}) {
    PullRig rig;
    rig.bucket("acc-1");
    for (int i = 1; i <= 60; ++i) rig.put("acc-1", txPut("t" + std::to_string(i), "acc-1"));
    rig.server.malformOp(rig.book.id, 40, row.how);
    auto work = rig.work();
    const SyncPageResult page = absorb(*work, 30);
    EXPECT_EQ(rig.pulledTxIds(), txIds(31, row.lastHanded)) << static_cast<int>(row.how);
    EXPECT_EQ(page.error, "decrypt");
    EXPECT_EQ(page.failed, row.failed);
    EXPECT_EQ(page.got, 30);
    EXPECT_EQ(page.maxSeq, 60);
  }
}

TEST(SyncAbsorb, ADocumentThatWillNotOpenIsHeldWhileTheRestOfThePageGoesOn) {
  PullRig rig;
  rig.bucket("acc-1");
  rig.bucket("acc-2");
  rig.bucket("doc-1");
  for (int i = 1; i <= 11; ++i) rig.put("acc-1", txPut("t" + std::to_string(i), "acc-1"));
  rig.put("doc-1", Json{{"kind", "doc_put"}, {"doc", {{"id", "doc-1"}}}});  // 12, spoilt below
  Json waiting = txPut("t13", "acc-2");
  waiting["tx"]["docId"] = "doc-1";
  rig.put("acc-2", waiting);                                                 // 13: waits for its document
  rig.put("acc-1", txPut("t14", "acc-1"));                                  // 14
  rig.put("doc-1", Json{{"kind", "doc_put"}, {"doc", {{"id", "doc-1"}}}});  // 15: behind the gap
  rig.put("acc-1", txPut("t16", "acc-1"));                                  // 16
  rig.server.malformOp(rig.book.id, 12, OpMalformation::garbageCiphertext);
  auto work = rig.work();
  const SyncPageResult page = absorb(*work, 0);
  EXPECT_FALSE(page.error);
  EXPECT_EQ(page.failed, std::vector<std::int64_t>{12});
  EXPECT_EQ(page.maxSeq, 16);
  std::vector<std::string> expected = txIds(1, 11);
  expected.insert(expected.end(), {"t14", "t16"});
  EXPECT_EQ(rig.pulledTxIds(), expected);
  EXPECT_EQ(rig.pulled.size(), expected.size());  // no document handed over
  EXPECT_EQ(work->heldBuckets, (std::map<std::string, std::int64_t>{{"doc-1", 12}, {"acc-2", 13}}));
}

TEST(SyncAbsorb, AnAccessListThatWillNotOpenIsForgivenWhenANewerOneOpens) {
  PullRig rig;
  const std::string own = "acl-" + rig.device.id;
  rig.bucket(own);
  rig.put(own, Json{{"kind", "acl_put"}, {"v", 1}});  // 1, spoilt
  rig.put(own, Json{{"kind", "acl_put"}, {"v", 2}});  // 2
  rig.server.malformOp(rig.book.id, 1, OpMalformation::garbageCiphertext);
  auto work = rig.work();
  const SyncPageResult page = absorb(*work, 0);
  EXPECT_FALSE(page.error);
  EXPECT_TRUE(page.failed.empty());
  ASSERT_EQ(rig.pulled.size(), 1u);
  EXPECT_EQ(rig.pulled[0]["v"], 2);
  EXPECT_TRUE(work->synced.count("acl"));
}

// The newer snapshot lies beyond the page: a look-ahead in the bucket alone finds it.
TEST(SyncAbsorb, TheAccessListLookAheadReadsLaterPagesOfItsBucket) {
  for (const bool newerOpens : {true, false}) {
    PullRig rig;
    rig.client->pageLimits()[rig.server.address() + "|" + rig.server.pin()] = 128;
    const std::string own = "acl-" + rig.device.id;
    rig.bucket(own);
    rig.bucket("acc-1");
    for (int i = 1; i <= 127; ++i) rig.put("acc-1", txPut("t" + std::to_string(i), "acc-1"));
    rig.put(own, Json{{"kind", "acl_put"}, {"v", 1}});  // 128, spoilt
    for (int i = 129; i <= 140; ++i) rig.put("acc-1", txPut("t" + std::to_string(i), "acc-1"));
    rig.put(own, Json{{"kind", "acl_put"}, {"v", 2}});  // 141
    rig.server.malformOp(rig.book.id, 128, OpMalformation::garbageCiphertext);
    if (!newerOpens) rig.server.malformOp(rig.book.id, 141, OpMalformation::garbageCiphertext);
    auto work = rig.work();
    const SyncPageResult page = absorb(*work, 0);
    EXPECT_EQ(page.error.has_value(), !newerOpens);
    EXPECT_EQ(page.failed, newerOpens ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{128});
    EXPECT_EQ(rig.pulled.size(), 127u);
    const std::vector<std::string> queries = rig.server.opsQueries();
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_NE(queries[1].find("after=128&limit=128&bucket_id=acl-"), std::string::npos) << queries[1];
  }
}

TEST(SyncAbsorb, RecordsOutsideTheirOwnBucketAreNeitherAppliedNorCounted) {
  PullRig rig;
  rig.bucket("header");
  rig.bucket("acc-1");
  rig.bucket("acl-peer");
  rig.put("header", Json{{"kind", "header_put"}, {"name", "Home"}});
  rig.put("acc-1", Json{{"kind", "header_put"}, {"name", "Taken over"}}, rig.device.id);
  rig.put("acc-1", Json{{"kind", "account_put"}, {"account", {{"id", "acc-2"}}}});
  rig.put("acc-1", txPut("t9", "acc-9"));
  rig.put("acl-peer", Json{{"kind", "acl_put"}, {"v", 1}});
  auto work = rig.work();
  const SyncPageResult page = absorb(*work, 0);
  EXPECT_FALSE(page.error);
  EXPECT_EQ(page.maxSeq, 5);
  ASSERT_EQ(rig.pulled.size(), 1u);
  EXPECT_EQ(rig.pulled[0]["name"], "Home");
  EXPECT_EQ(rig.pulled[0]["_syncWriterDevice"], "peer-device");
  EXPECT_EQ(page.name, "Home");
  EXPECT_EQ(work->synced.at("header"), syncPlainDigest(Json{{"kind", "header_put"}, {"name", "Home"}}.dump()));
  EXPECT_FALSE(work->synced.count("account:acc-2"));
  // Another member's access list is tracked for the devices that keep it, never applied here.
  EXPECT_TRUE(work->synced.count("acl:acl-peer"));
  EXPECT_FALSE(work->synced.count("acl"));
}

TEST(SyncAbsorb, PendingLocalChangesKeepPulledRecordsOutYetTheirDigestsAreKept) {
  PullRig rig;
  rig.bucket("header");
  rig.bucket("acc-1");
  rig.args.protectedKeys = {"header", "void:t1", "tx:t2"};
  rig.put("header", Json{{"kind", "header_put"}, {"name", "Theirs"}});
  rig.put("acc-1", txPut("t1", "acc-1"));
  rig.put("acc-1", Json{{"kind", "tx_void"}, {"txId", "t2"}});
  rig.put("acc-1", txPut("t3", "acc-1"));
  rig.put("header", Json{{"kind", "cover_put"}, {"fileId", "f1"}});
  rig.put("header", Json{{"kind", "cover_put"}});
  auto work = rig.work();
  const SyncPageResult page = absorb(*work, 0);
  EXPECT_EQ(rig.pulledTxIds(), std::vector<std::string>{"t3"});
  EXPECT_FALSE(page.name);
  EXPECT_TRUE(page.sawCover);
  EXPECT_FALSE(page.coverFileId);
  for (const char* key : {"header", "tx:t1:acc-1", "void:t2:acc-1", "tx:t3:acc-1", "cover"}) {
    EXPECT_TRUE(work->synced.count(key)) << key;
    EXPECT_TRUE(work->pushed.count(key)) << key;
  }
}

TEST(SyncAbsorb, TheCatalogHandsOnOnlyNewKeysOfMemberListsAndAccounts) {
  PullRig rig;
  rig.bucket("catalog");
  rig.bucket("acc-held");
  const std::string fresh = bytesToBase64(test::freshBucketKey());
  const std::string held = bytesToBase64(rig.keys.at("acc-held"));
  const Json keys{{"acc-new", fresh},        {"acl-d2", fresh},     {"acc-held", fresh},
                  {"doc-1", fresh},          {"acc-short", "AAAA"}, {"acc-empty", ""},
                  {"acc-" + std::string(61, 'x'), fresh}};
  rig.put("catalog", Json{{"kind", "catalog_keys"}, {"keys", keys}});
  rig.bucket("acc-spoof");
  rig.put("acc-spoof", Json{{"kind", "catalog_keys"}, {"keys", {{"acc-other", fresh}}}});
  auto work = rig.work();
  absorb(*work, 0);
  EXPECT_EQ(work->keys.at("acc-new"), fresh);
  EXPECT_EQ(work->keys.at("acl-d2"), fresh);
  EXPECT_EQ(work->keys.at("acc-held"), held);
  for (const char* ignored : {"doc-1", "acc-short", "acc-empty", "acc-other"}) EXPECT_FALSE(work->keys.count(ignored)) << ignored;
  EXPECT_EQ(work->keys.size(), 5u);  // catalog, acc-held, acc-spoof and the two new ones
  EXPECT_TRUE(rig.pulled.empty());
}

TEST(SyncAbsorb, BucketsWithoutAKeyAreHeldOnlyWhenThisDeviceWasGrantedThem) {
  struct Row {
    std::optional<std::set<std::string>> granted;
    std::optional<std::string> error;
  };
  for (const Row& row : std::vector<Row>{{std::set<std::string>{"acc-1"}, std::nullopt},
                                         {std::nullopt, "decrypt"},
                                         {std::set<std::string>{"acc-1", "acc-x"}, "decrypt"}}) {
    PullRig rig;
    rig.bucket("acc-1");
    rig.keys["acc-x"] = test::freshBucketKey();  // sealed by a peer; never given to this device
    rig.put("acc-x", txPut("tx", "acc-x"));
    rig.put("acc-1", txPut("t2", "acc-1"));
    rig.server.showUngrantedOps(true);
    rig.grants.granted = row.granted;
    auto work = rig.work();
    const SyncPageResult page = absorb(*work, 0);
    EXPECT_EQ(page.error, row.error);
    EXPECT_EQ(page.maxSeq, 2);
    EXPECT_EQ(rig.pulledTxIds(), row.error ? std::vector<std::string>{} : std::vector<std::string>{"t2"});
  }
}

TEST(SyncPullPage, ARefusedLargePageIsAskedAgainSmallerAndTheSizeIsRemembered) {
  PullRig rig;
  rig.bucket("acc-1");
  rig.put("acc-1", txPut("t1", "acc-1"));
  rig.server.setPageCap(128);
  auto work = rig.work();
  EXPECT_FALSE(absorb(*work, 0).error);
  EXPECT_FALSE(absorb(*work, 0, "acc-1").error);
  const std::vector<std::string> queries = rig.server.opsQueries();
  ASSERT_EQ(queries.size(), 3u);
  EXPECT_EQ(queries[0], "/v1/books/book1/ops?after=0&limit=1024");
  EXPECT_EQ(queries[1], "/v1/books/book1/ops?after=0&limit=128");
  EXPECT_EQ(queries[2], "/v1/books/book1/ops?after=0&limit=128&bucket_id=acc-1");
  EXPECT_EQ(rig.client->pageLimits().at(rig.server.address() + "|" + rig.server.pin()), 128);
  EXPECT_EQ(rig.pulledTxIds(), (std::vector<std::string>{"t1", "t1"}));
}

std::vector<std::string>* pullLines = nullptr;

void keepPullLine(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (pullLines && message.contains(" pull after=")) pullLines->push_back(message.toStdString());
}

// Whether the link drops after the reply's headers or before a byte of it, the
// page is asked for three times, each a request of its own (never the same signed
// request twice), with a line for each retry, and then given up.
TEST(SyncPullPage, ALinkThatKeepsDroppingIsTriedThreeTimesThenGivenUp) {
  for (const test::SyncFault fault : {test::SyncFault::dropConnection, test::SyncFault::closeUnanswered}) {
    SCOPED_TRACE(static_cast<int>(fault));
    std::vector<std::string> lines;
    pullLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(keepPullLine);
    PullRig rig;
    rig.server.setFault(fault);
    auto work = rig.work();
    try {
      absorb(*work, 0);
      ADD_FAILURE() << "no failure";
    } catch (const CloudSyncException& e) {
      EXPECT_EQ(e.code, "connect");
    }
    qInstallMessageHandler(previous);
    pullLines = nullptr;
    EXPECT_EQ(rig.server.requests(), 3);
    EXPECT_EQ(rig.server.repeatedNonces(), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"voma sync book1 pull after=0 retry 1 limit=128",
                                               "voma sync book1 pull after=0 retry 2 limit=128"}));
    EXPECT_EQ(rig.client->pageLimits().at(rig.server.address() + "|" + rig.server.pin()), 128);
  }
}

TEST(SyncAbsorb, ARefusedPageCarriesTheServersWordAndNothingElse) {
  PullRig rig;
  rig.server.setFault(test::SyncFault::plainTextError);
  rig.client->pageLimits()[rig.server.address() + "|" + rig.server.pin()] = 128;
  auto work = rig.work();
  EXPECT_EQ(absorb(*work, 7).error, "the server is unwell");
}

}  // namespace
}  // namespace voma
