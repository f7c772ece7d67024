/*
 * Checks the rules a pull applies to a decoded record and the bucket it came in: which key it
 * counts under, whether a pending change holds it back, whether that bucket may carry it, what
 * name or cover it shows, and how far the read position moves. No server or rig takes part;
 * literal values go straight into one function at a time.
 */
#include <gtest/gtest.h>

#include "domain/common/json.h"
#include "domain/sync/sync_pull_rules.h"

namespace voma {
namespace {

const Json kTxPut = Json::parse(R"({"kind":"tx_put","tx":{"id":"t1","accountId":"acc-a","toAccountId":"acc-b"}})");
const Json kDocPut = Json::parse(R"({"kind":"doc_put","doc":{"id":"doc-1"}})");

// The key is built from the record's kind and id, and entries add the bucket: transfer t1 read
// from acc-b gives tx:t1:acc-b, so its two halves are tracked apart. A numeric id such as 42
// becomes text. A roster record gets a key with one device but not with two.
TEST(SyncKeyOfDecoded, EachKindHasItsKeyOnlyWhereItsConditionHolds) {
  struct Row {
    std::string bucket;
    Json record;
    std::optional<std::string> key;
  };
  const std::vector<Row> rows{
      {"header", Json{{"kind", "header_put"}, {"name", "Home"}}, "header"},
      {"acc-a", Json{{"kind", "header_put"}, {"name", "Home"}}, std::nullopt},
      {"header", Json{{"kind", "cover_put"}}, "cover"},
      {"acc-z", Json{{"kind", "account_put"}, {"account", {{"id", "acc-a"}}}}, "account:acc-a"},
      {"acc-a", Json{{"kind", "account_put"}, {"account", {{"id", ""}}}}, std::nullopt},
      {"acc-b", kTxPut, "tx:t1:acc-b"},
      {"acc-a", Json{{"kind", "tx_put"}, {"tx", {{"id", 42}}}}, "tx:42:acc-a"},
      {"acc-a", Json{{"kind", "tx_void"}, {"txId", "t1"}}, "void:t1:acc-a"},
      {"header", kDocPut, "doc:doc-1"},
      {"doc-1", kDocPut, "doc:doc-1"},
      {"doc-2", kDocPut, std::nullopt},
      {"acl-dev1", Json{{"kind", "acl_put"}}, "acl"},
      {"catalog", Json{{"kind", "catalog_put"}}, "catalog"},
      {"header", Json{{"kind", "catalog_put"}}, std::nullopt},
      {"catalog", Json::parse(R"({"kind":"owners_put","devices":[{"id":"d1"}]})"), "owner:d1"},
      {"catalog", Json::parse(R"({"kind":"owners_put","devices":[{"id":"d1"},{"id":"d2"}]})"), std::nullopt},
      {"catalog", Json{{"kind", "catalog_keys"}}, std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(syncKeyOfDecoded(row.bucket, row.record), row.key) << row.record.dump();
}

// Pending keys name an entry without its bucket while record keys include it, so entries match by
// id. With void:t1 pending, tx:t1:acc-a is blocked but void:t1:acc-a is not; with tx:t2 pending it
// is the other way round.
TEST(SyncRecordBlocked, PendingChangesBlockTheirOwnKeysAndVoidsAndEditsBlockEachOther) {
  const std::set<std::string> pending{"header", "account:acc-a", "void:t1", "tx:t2", "doc:doc-1"};
  const std::vector<std::pair<std::string, bool>> rows{
      {"header", true},          {"cover", false},           {"account:acc-a", true}, {"account:acc-b", false},
      {"tx:t1:acc-a", true},     {"tx:t2:acc-a", false},     {"void:t2:acc-a", true}, {"void:t1:acc-a", false},
      {"doc:doc-1", true},       {"owner:d1", false},
  };
  for (const auto& [key, blocked] : rows) EXPECT_EQ(syncRecordBlocked(key, pending), blocked) << key;
}

// Having a key does not prove that a record belongs where it was found: the key rule accepts
// account acc-a even from acc-z, while this check refuses it from acc-b.
TEST(SyncRecordFromItsBucket, EveryKindIsTakenOnlyFromTheBucketItBelongsTo) {
  struct Row {
    std::string bucket;
    Json record;
    bool taken;
  };
  const std::vector<Row> rows{
      {"header", Json{{"kind", "header_put"}}, true},
      {"acc-a", Json{{"kind", "header_put"}}, false},
      {"acc-a", Json{{"kind", "cover_put"}}, false},
      {"acc-a", Json{{"kind", "account_put"}, {"account", {{"id", "acc-a"}}}}, true},
      {"acc-b", Json{{"kind", "account_put"}, {"account", {{"id", "acc-a"}}}}, false},
      {"acc-a", kTxPut, true},
      {"acc-b", kTxPut, true},
      {"acc-c", kTxPut, false},
      {"header", kTxPut, false},
      {"acc-a", Json{{"kind", "tx_void"}, {"txId", "t1"}}, true},
      {"header", Json{{"kind", "tx_void"}, {"txId", "t1"}}, false},
      {"header", kDocPut, true},
      {"doc-1", kDocPut, true},
      {"doc-2", kDocPut, false},
      {"acl-d1", Json{{"kind", "acl_put"}}, true},
      {"header", Json{{"kind", "acl_put"}}, false},
      {"catalog", Json{{"kind", "catalog_put"}}, true},
      {"acl-d1", Json{{"kind", "catalog_put"}}, false},
      {"catalog", Json{{"kind", "catalog_keys"}}, true},
      {"acc-a", Json{{"kind", "catalog_keys"}}, false},
      {"header", Json{{"kind", "owners_put"}}, true},
      {"acc-a", Json{{"kind", "owners_put"}}, false},
  };
  for (const Row& row : rows) EXPECT_EQ(syncRecordFromItsBucket(row.bucket, row.record), row.taken) << row.bucket << " " << row.record.dump();
}

TEST(SyncFaceOf, HeadersGiveTrimmedNamesAndCoversTheirFileIds) {
  EXPECT_EQ(syncFaceOf(Json{{"kind", "header_put"}, {"name", "  Home "}}).name, "Home");
  EXPECT_FALSE(syncFaceOf(Json{{"kind", "header_put"}, {"name", "   "}}).name);
  // A null file id still counts as a cover record, just without a file, so a removed cover can be
  // told from a record that says nothing about covers.
  const SyncFace cleared = syncFaceOf(Json{{"kind", "cover_put"}, {"fileId", nullptr}});
  EXPECT_TRUE(cleared.isCover);
  EXPECT_FALSE(cleared.coverFileId);
  EXPECT_EQ(syncFaceOf(Json{{"kind", "cover_put"}, {"fileId", "f1"}}).coverFileId, "f1");
  EXPECT_FALSE(syncFaceOf(kTxPut).isCover);
}

// The result is the maximum of zero, the old position and the given numbers in whatever order: 30
// with {31, 60, 45} gives 60, not the last value 45.
TEST(NextAppliedSeq, TakesTheLargestAndNeverGoesBelowZero) {
  EXPECT_EQ(nextAppliedSeq(30, {31, 60, 45}), 60);
  EXPECT_EQ(nextAppliedSeq(30, {}), 30);
  EXPECT_EQ(nextAppliedSeq(-5, {}), 0);
  EXPECT_EQ(nextAppliedSeq(100, {12}), 100);
}

}  // namespace
}  // namespace voma
