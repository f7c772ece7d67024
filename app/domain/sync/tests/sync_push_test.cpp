/*
 * Runs whole sync rounds against a test server and checks what the push sends, in which order, and
 * what it records afterwards. A test gives the rig bucket keys and caps, fills the book arguments
 * with records and queued keys, runs a round, and compares the report, the server's batches and
 * the saved state. Queued keys name an entry without its bucket (tx:t1), while saved digests are
 * kept per bucket (tx:t1:A), so one queued key can stand for several operations. Server contents
 * and state carry over between rounds on the same rig, which is how second rounds show what is
 * skipped or sent again.
 */
#include <gtest/gtest.h>

#include "domain/sync/catalog_sync.h"
#include "domain/sync/owner_roster.h"
#include "domain/sync/sync_box.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_plain_records.h"
#include "domain/sync/tests/sync_round_rig.h"

namespace voma {
namespace {

using test::RoundRig;
using Keys = std::vector<std::string>;

Account account(const std::string& id) {
  Account out;
  out.id = id;
  out.name = id;
  return out;
}

// Giving a target account is what turns the entry into a transfer, and the push then owes a record
// to the buckets of both accounts.
Tx tx(const std::string& id, const std::string& accountId, const std::optional<std::string>& to = std::nullopt) {
  Tx out;
  out.id = id;
  out.accountId = accountId;
  out.toAccountId = to;
  out.type = to ? TxType::transfer : TxType::expense;
  out.amountCents = 100;
  return out;
}

std::shared_ptr<const std::vector<Tx>> entries(std::vector<Tx> txs) {
  return std::make_shared<const std::vector<Tx>>(std::move(txs));
}

// The digest is taken over the text from syncPlainJson, which is also the text a sealed box opens
// to, so the result can be compared with both the report and the saved state.
std::string digestOf(const Json& record) { return syncPlainDigest(syncPlainJson(record)); }

bool contains(const Keys& keys, const std::string& key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); }

// Keeps the server's order and its repeats: there is one element per stored operation, so a bucket
// written twice appears twice.
std::vector<std::string> storedBuckets(const RoundRig& rig) {
  std::vector<std::string> buckets;
  for (const auto& [bucket, box] : rig.server.storedOps(rig.book.id)) buckets.push_back(bucket);
  return buckets;
}

TEST(SyncPush, PendingGroupsAreFlushedBeforeALargeGroupThatGoesInSlicesOf1024) {
  RoundRig rig;
  SyncBookArgs args = rig.args();
  Keys buckets{"header", "catalog"};
  for (int i = 0; i < 300; ++i) {
    args.accounts.push_back(account("a" + std::to_string(i)));
    args.queueKeys.push_back("account:a" + std::to_string(i));
    buckets.push_back("a" + std::to_string(i));
  }
  rig.holdBuckets(buckets);
  Json merchants = Json::array();
  for (int i = 0; i < 2500; ++i) merchants.push_back({{"id", "m" + std::to_string(i)}, {"name", "Shop"}});
  args.catalogPlain = Json{{"kind", "catalog_put"}, {"merchants", merchants}};
  ASSERT_EQ(catalogSyncEntries(*args.catalogPlain).size(), 2500u);
  args.queueKeys.push_back("catalog");
  std::vector<Tx> unqueued;
  for (int i = 0; i < 1100; ++i) unqueued.push_back(tx("t" + std::to_string(i), "a0"));  // examined, not queued
  args.txs = entries(std::move(unqueued));

  std::vector<std::pair<std::int64_t, std::int64_t>> prepared;
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  std::vector<Keys> sending;
  args.onPrepareProgress = [&](std::int64_t done, std::int64_t total) { prepared.emplace_back(done, total); };
  args.onPushProgress = [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); };
  args.onSending = [&](Keys keys) -> QCoro::Task<void> {
    sending.push_back(std::move(keys));
    co_return;
  };
  const SyncReport report = rig.round(args);

  EXPECT_EQ(report.status, std::nullopt);
  // The 300 account operations go out as a batch of their own, not topped up from the catalog. The
  // 2500 catalog entries follow as 1024, 1024 and 452, which brings the total to 2800.
  EXPECT_EQ(rig.server.opsBatches("book1"), (std::vector<int>{300, 1024, 1024, 452}));
  EXPECT_EQ(report.pushedCount, 2800);
  EXPECT_EQ(report.done, args.queueKeys);
  EXPECT_EQ(report.digests.at("catalog"), digestOf(*args.catalogPlain));
  EXPECT_EQ(report.digests.at("account:a7"), digestOf(accountSyncPlain(args.accounts[7], {})));
  ASSERT_EQ(sending.size(), 4u);
  EXPECT_EQ(sending[0], Keys(args.queueKeys.begin(), args.queueKeys.begin() + 300));
  // The callback receives queue keys, not operations, so all 452 entries of the last slice are
  // announced by the single key catalog.
  EXPECT_EQ(sending[3], Keys{"catalog"});
  EXPECT_EQ(progress.front(), std::make_pair(std::int64_t{0}, std::int64_t{2800}));
  EXPECT_EQ(progress.back(), std::make_pair(std::int64_t{2800}, std::int64_t{2800}));
  // Preparation counts the 1100 entries looked at, although none is queued, and reports at the
  // start, after each 512 and at the end.
  EXPECT_EQ(prepared, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 1100}, {512, 1100}, {1024, 1100},
                                                                          {1100, 1100}}));

  // What the server holds costs nothing the next time: no sealing, no request.
  const int requests = rig.server.requests();
  const SyncReport again = rig.round(args);
  // Keys whose digests are already saved still count as done, even though nothing is sent for
  // them.
  EXPECT_EQ(again.done, args.queueKeys);
  EXPECT_EQ(again.pushedCount, 0);
  EXPECT_EQ(rig.server.opsBatches("book1").size(), 4u);
  EXPECT_EQ(rig.server.requests() - requests, 2);  // the create and the device list
}

TEST(SyncPush, ARefusedBatchIsHalvedDownToTheRefusedOperationAndTheRestIsKept) {
  RoundRig rig;
  SyncBookArgs args = rig.args();
  Keys buckets{"header"};
  std::vector<Tx> txs;
  for (int i = 1; i <= 7; ++i) {
    const std::string n = std::to_string(i);
    args.accounts.push_back(account("a" + n));
    txs.push_back(tx("t" + n, "a" + n));
    args.queueKeys.push_back("tx:t" + n);
    buckets.push_back("a" + n);
  }
  args.txs = entries(std::move(txs));
  rig.holdBuckets(buckets);
  // t5 went out before; this edit of it is refused.
  Json state = rig.state();
  state["pushed"] = Json::array({"tx:t5:a5"});
  // This digest differs from that of the new text, so t5 counts as changed and is sent. It has to
  // survive the refusal, or the state would claim that the server holds the edit.
  state["synced"] = Json{{"tx:t5:a5", "digest-of-the-earlier-text"}};
  rig.saveState(state);
  rig.server.refuseBucket("book1", "a5", "forbidden");

  const SyncReport report = rig.round(args);
  // Refused batches are counted too. All 7 are refused and split into t1 to t3, accepted, and t4
  // to t7, refused; that half splits into t4 with t5, refused, and then t4 alone, accepted, and t5
  // alone, refused; last come t6 and t7, accepted. The smaller half goes first when the number is
  // odd, and a left part is settled before its right part is sent, so the stored order stays the
  // queue's order.
  EXPECT_EQ(rig.server.opsBatches("book1"), (std::vector<int>{7, 3, 4, 2, 1, 1, 2}));
  EXPECT_EQ(report.status, "forbidden");
  EXPECT_EQ(report.done, (Keys{"tx:t1", "tx:t2", "tx:t3", "tx:t4", "tx:t6", "tx:t7"}));
  EXPECT_EQ(report.failedKeys, Keys{"tx:t5"});
  EXPECT_FALSE(report.digests.contains("tx:t5"));
  EXPECT_EQ(report.pushedCount, 6);
  EXPECT_EQ(storedBuckets(rig), (Keys{"a1", "a2", "a3", "a4", "a6", "a7"}));

  const Json saved = rig.state();
  EXPECT_EQ(saved["synced"]["tx:t5:a5"], "digest-of-the-earlier-text");
  // Index 5 is t6, because the list starts at t1.
  EXPECT_EQ(saved["synced"]["tx:t6:a6"], digestOf(txSyncPlain((*args.txs)[5])));
  // Sealed with the bucket's key: it opens to the record's text.
  const auto [bucket, box] = rig.server.storedOps("book1").front();
  // The first stored operation is t1's, since the half with t1 to t3 was accepted first, so the
  // key of a1 is the one that opens it.
  const Bytes key = *base64ToBytes(saved["deks"]["a1"].get<std::string>());
  const Bytes opened = openSyncBoxes({key}, {*base64ToBytes(box)}).front();
  EXPECT_EQ(std::string(opened.begin(), opened.end()), syncPlainJson(txSyncPlain((*args.txs)[0])));
}

TEST(SyncPush, TransfersVoidsAndReadOnlyAccountsFinishOnlyWhatWasSent) {
  RoundRig rig;
  rig.holdBuckets({"header", "A", "B", "R", "X"});  // "N" has no key
  rig.keys.caps = {{"header", "write"}, {"A", "write"}, {"B", "write"}, {"R", "read"}, {"X", "write"}};
  SyncBookArgs args = rig.args();
  args.accounts = {account("A"), account("B"), account("R"), account("N"), account("X")};
  args.txs = entries({tx("tr1", "A", "B"), tx("tN", "N"), tx("tR", "R")});
  SyncVoid gone;
  gone.id = "vN";
  gone.accountId = "N";
  args.voids = {gone};
  args.queueKeys = {"tx:tr1", "tx:tN", "tx:tR", "void:vN"};
  SyncReport report = rig.round(args);
  EXPECT_EQ(report.status, std::nullopt);
  // The transfer tr1 is done after one record in A and one in B. The entries tN and tR are left
  // out of the done list without setting a status, one for want of a key and the other for want of
  // a write cap, while vN is done with nothing sent.
  EXPECT_EQ(report.done, (Keys{"tx:tr1", "void:vN"}));
  EXPECT_EQ(report.digests.at("tx:tr1"), digestOf(txSyncPlain((*args.txs)[0])));
  EXPECT_EQ(storedBuckets(rig), (Keys{"A", "B"}));

  // A transfer half of which is refused is not finished.
  rig.server.refuseBucket("book1", "X", "forbidden");
  args.txs = entries({tx("tr2", "A", "X")});
  args.voids.clear();
  args.queueKeys = {"tx:tr2"};
  report = rig.round(args);
  EXPECT_EQ(report.status, "forbidden");
  EXPECT_TRUE(report.done.empty());
  EXPECT_EQ(report.failedKeys, Keys{"tx:tr2"});
  // The half for A was stored although the transfer as a whole failed, so the server may hold one
  // side of a transfer that is still queued here.
  EXPECT_EQ(storedBuckets(rig), (Keys{"A", "B", "A"}));
}

// A deletion finishes unsent only where this device holds no key; an account held
// back by a pull gap, or one it may only read, keeps the deletion queued.
TEST(SyncPush, ADeletionWaitsForAHeldOrReadOnlyAccountAndEndsOnlyWithoutAKey) {
  struct Case {
    std::string account;
    bool done;
  };
  for (const Case& c : {Case{"N", true}, Case{"G", false}, Case{"R", false}, Case{"A", true}}) {
    SCOPED_TRACE(c.account);
    RoundRig rig;
    rig.holdBuckets({"header", "A", "G", "R"});  // "N" has no key
    rig.keys.caps = {{"header", "write"}, {"A", "write"}, {"G", "write"}, {"R", "read"}};
    Json state = rig.state();
    // The gap alone holds G back, since its key and its write cap are both in place.
    state["pullGaps"] = {{"G", 7}};
    rig.saveState(state);
    SyncBookArgs args = rig.args();
    args.accounts = {account("A"), account("G"), account("N"), account("R")};
    SyncVoid gone;
    gone.id = "v1";
    gone.accountId = c.account;
    args.voids = {gone};
    args.queueKeys = {"void:v1"};
    const SyncReport report = rig.round(args);
    EXPECT_EQ(contains(report.done, "void:v1"), c.done);
    // Being done and being sent are separate outcomes: N is done with no operation stored, and
    // only A is done because its deletion reached the server.
    EXPECT_EQ(storedBuckets(rig).size(), c.account == "A" ? 1u : 0u);
  }
}

// A batch whose connection closes unanswered may have been stored: it is one
// "connect" failure, and the same signed request never reaches the server twice.
TEST(SyncPush, ABatchWhoseConnectionClosesUnansweredIsSentOnce) {
  RoundRig rig;
  rig.holdBuckets({"header", "A"});
  SyncBookArgs args = rig.args();
  args.accounts = {account("A")};
  args.txs = entries({tx("t1", "A")});
  args.queueKeys = {"tx:t1"};
  rig.server.setFault(test::SyncFault::closeUnanswered);
  // Aiming the fault at the ops request alone lets the round's other requests be answered, so the
  // round gets as far as the push.
  rig.server.setFaultTarget("POST /v1/books/book1/ops");
  const int before = rig.server.requests();
  const SyncReport report = rig.round(args);
  EXPECT_EQ(report.status, "connect");
  EXPECT_TRUE(report.done.empty());
  // Sending the same signed request again would repeat its nonce, which the server counts, so zero
  // shows that it was not resent.
  EXPECT_EQ(rig.server.repeatedNonces(), 0);
  EXPECT_TRUE(rig.server.opsBatches("book1").empty()) << "the batch never got past the drop";

  // The next round sends it, as a new request.
  rig.server.setFault(test::SyncFault::none);
  EXPECT_EQ(rig.round(args).done, Keys{"tx:t1"});
  EXPECT_EQ(rig.server.repeatedNonces(), 0);
  EXPECT_GT(rig.server.requests(), before);
}

// A push saves what the server took after each accepted batch, writing the
// state's text from the round's sets: a push cut short later keeps it stored,
// and the next round sends only the rest.
TEST(SyncPush, WhatABatchGotInIsStoredWhenALaterBatchFails) {
  RoundRig rig;
  rig.holdBuckets({"header", "A"});
  SyncBookArgs args = rig.args();
  args.accounts = {account("A")};
  std::vector<Tx> txs;
  Keys queue;
  for (int i = 0; i < 1100; ++i) {
    txs.push_back(tx("t" + std::to_string(i), "A"));
    queue.push_back("tx:t" + std::to_string(i));
  }
  args.txs = entries(txs);
  args.queueKeys = queue;
  int batches = 0;
  // This runs before each batch goes out, so the fault begins exactly at the second one: the first
  // 1024 operations are accepted and the remaining 76 are cut off.
  args.onSending = [&rig, &batches](std::vector<std::string>) -> QCoro::Task<void> {
    if (++batches == 2) {
      rig.server.setFault(test::SyncFault::closeUnanswered);
      rig.server.setFaultTarget("POST /v1/books/book1/ops");
    }
    co_return;
  };
  EXPECT_EQ(rig.round(args).status, "connect");
  ASSERT_EQ(rig.server.opsBatches("book1"), std::vector<int>{1024});

  const Json saved = rig.state();
  EXPECT_EQ(saved["synced"].size(), 1024u);
  EXPECT_EQ(saved["synced"]["tx:t0:A"], digestOf(txSyncPlain(txs[0])));
  EXPECT_EQ(saved["pushed"].size(), 1024u);
  EXPECT_TRUE(saved["deks"].contains("A"));

  rig.server.setFault(test::SyncFault::none);
  args.onSending = nullptr;
  // The done list covers all 1100 keys, including the 1024 accepted in the round before, while
  // only 76 operations travel.
  EXPECT_EQ(rig.round(args).done.size(), 1100u);
  EXPECT_EQ(rig.server.opsBatches("book1"), (std::vector<int>{1024, 76})) << "only what the first round did not get in";
  EXPECT_EQ(rig.state()["synced"].size(), 1100u);
}

TEST(SyncPush, TheCatalogNeedsItsKeyAndAWriteCapButNeverStopsTheRest) {
  struct Case {
    bool catalogKey;
    std::string catalogCap;
    std::optional<std::set<std::string>> edits;
    std::optional<std::string> status;
    bool catalogDone;
    std::optional<std::string> face;
  };
  // A missing key ends as need_sync and a missing write cap as forbidden, and in both cases the
  // header still goes out. The last two rows differ only in the edit they name: the catalog is
  // done in both, but a face is reported only when catalog/book/name was edited, trimmed from "
  // Home " to "Home".
  const Case cases[] = {
      {false, "write", std::nullopt, "need_sync", false, std::nullopt},
      {true, "read", std::nullopt, "forbidden", false, std::nullopt},
      {true, "write", std::set<std::string>{"catalog/nothing-edited"}, std::nullopt, true, std::nullopt},
      {true, "write", std::set<std::string>{"catalog/book/name"}, std::nullopt, true, "Home"},
  };
  for (const Case& c : cases) {
    RoundRig rig;
    rig.holdBuckets(c.catalogKey ? Keys{"header", "catalog"} : Keys{"header"});
    rig.keys.caps = {{"header", "write"}, {"catalog", c.catalogCap}};
    SyncBookArgs args = rig.args();
    args.catalogPlain = Json{{"kind", "catalog_put"}, {"book", {{"name", " Home "}}}, {"merchants", Json::array()}};
    args.catalogEdits = c.edits;
    args.queueKeys = {"header", "catalog"};
    const SyncReport report = rig.round(args);
    const std::string label = c.catalogCap + (c.edits ? *c.edits->begin() : "");
    EXPECT_EQ(report.status, c.status) << label;
    EXPECT_EQ(report.failedKeys, c.status ? Keys{"catalog"} : Keys{}) << label;
    EXPECT_TRUE(contains(report.done, "header")) << label;
    EXPECT_EQ(contains(report.done, "catalog"), c.catalogDone) << label;
    if (c.catalogDone) {
      EXPECT_EQ(report.digests.at("catalog"), digestOf(*args.catalogPlain)) << label;
    }
    EXPECT_EQ(report.pushedFace, c.face) << label;
  }
}

TEST(SyncPush, AMemberAccessListThatFailsDoesNotStopTheOthersNorTheCatalogKeys) {
  RoundRig rig;
  rig.holdBuckets({"header", "catalog", "acl-d1", "acl-d2", "a1"});
  rig.server.refuseBucket("book1", "acl-d1", "forbidden");
  SyncBookArgs args = rig.args();
  args.queueKeys = {"header", "acl"};
  const Json acl{{"kind", "acl_put"}, {"accounts", Json::array()}};
  // One queued key, acl, covers all four lists. The first is refused, the second is stored, and no
  // key is held for the other two, so acl fails as a whole even though acl-d2 got in.
  args.memberAcls = {{"acl-d1", acl}, {"acl-d2", acl}, {"acl-d3", acl}, {"bad id", acl}};
  args.sharedKeyIds = {"a1", "acl-d2", "not-held"};
  const SyncReport report = rig.round(args);
  EXPECT_EQ(report.status, "forbidden");
  EXPECT_EQ(report.done, Keys{"header"});
  EXPECT_EQ(report.failedKeys, Keys{"acl"});
  EXPECT_EQ(report.pushedCount, 3);  // the header, acl-d2 and catalog_keys
  EXPECT_EQ(storedBuckets(rig), (Keys{"header", "acl-d2", "catalog"}));
  const Json saved = rig.state();
  EXPECT_EQ(saved["synced"]["acl:acl-d2"], digestOf(acl));
  EXPECT_FALSE(saved["synced"].contains("acl:acl-d1"));
  // Only ids whose keys this device holds are shared, so not-held is dropped from the record. Its
  // digest is saved under catalog:keys although no queued key asked for it.
  const Json catalogKeys{{"kind", "catalog_keys"},
                         {"keys", {{"a1", saved["deks"]["a1"]}, {"acl-d2", saved["deks"]["acl-d2"]}}}};
  EXPECT_EQ(saved["synced"]["catalog:keys"], digestOf(catalogKeys));

  // Without the refusal and the keyless member, only what changed goes, and "acl" is done.
  args.memberAcls = {{"acl-d1", acl}, {"acl-d2", acl}};
  rig.server.refuseBucket("book1", "acl-d1", "");
  const SyncReport later = rig.round(args);
  EXPECT_EQ(later.status, std::nullopt);
  EXPECT_EQ(later.done, (Keys{"header", "acl"}));
  // The one operation is the list for acl-d1. The header, acl-d2 and the shared keys are unchanged
  // since the first round and are not sent again.
  EXPECT_EQ(later.pushedCount, 1);
  EXPECT_EQ(storedBuckets(rig), (Keys{"header", "acl-d2", "catalog", "acl-d1"}));
}

TEST(SyncPush, TheOwnerSendsItsRosterItsAccessListAndTheCoverOnlyOnceItIsStored) {
  RoundRig rig;
  const std::string ownAcl = "acl-" + rig.device.id;
  rig.holdBuckets({"header", ownAcl});
  SyncBookArgs args = rig.args();
  args.aclPlain = Json{{"kind", "acl_put"}};
  args.ownerRoster = {Json{{"id", "d1"}, {"code", "C1"}, {"name", "Desk"}, {"kind", "desktop"}},
                      Json{{"id", ""}, {"name", "nobody"}}};
  args.book.coverPath = "/covers/home.jpg";  // not uploaded yet: the cover waits
  args.queueKeys = {"header", "cover", "acl"};
  SyncReport report = rig.round(args);
  EXPECT_EQ(report.status, std::nullopt);
  EXPECT_EQ(report.done, (Keys{"header", "acl"}));
  // With no catalog key held, the roster entry goes into the header bucket. The cover is neither
  // done nor an error while it has no file id; it is simply left out of the done list.
  EXPECT_EQ(storedBuckets(rig), (Keys{"header", "header", ownAcl}));  // header, one roster entry, own list
  EXPECT_EQ(rig.state()["synced"]["owner:d1"], syncPlainDigest(ownersSyncPlain(args.ownerRoster[0]).dump()));

  args.coverFileId = "file1";
  // The roster has no queued key of its own: a changed entry is enough to send it, which is why
  // the single key cover leads to two operations.
  args.ownerRoster[0]["name"] = "Desk 2";
  args.queueKeys = {"cover"};
  report = rig.round(args);
  EXPECT_EQ(report.done, Keys{"cover"});
  EXPECT_EQ(report.pushedCount, 2);  // the cover and the renamed roster entry
}

TEST(SyncPush, AnOwnerWhoseCatalogTheServerDidNotGrantSendsItsRosterWithTheHeaderAndNoCatalogKeys) {
  RoundRig rig;
  rig.holdBuckets({"header", "a1"});
  // The key made for the catalog is kept, but the server registered no catalog for this device.
  Json state = rig.state();
  state["deks"]["catalog"] = bytesToBase64(Bytes(32, 7));
  rig.saveState(state);
  // A kept key is not enough to use the catalog. These caps do not list it, so the roster entry
  // falls back to the header bucket and the shared keys are not sent at all.
  rig.keys.caps = {{"header", "write"}, {"a1", "write"}};
  SyncBookArgs args = rig.args();
  args.ownerRoster = {Json{{"id", "d1"}, {"code", "C1"}, {"name", "Desk"}, {"kind", "desktop"}}};
  args.sharedKeyIds = {"a1"};
  args.queueKeys = {"header"};
  const SyncReport report = rig.round(args);
  EXPECT_EQ(report.status, std::nullopt);
  EXPECT_EQ(report.done, Keys{"header"});
  EXPECT_EQ(storedBuckets(rig), (Keys{"header", "header"}));  // the header and the roster entry

  // Once the catalog is granted, the roster entry and the keys go there.
  rig.server.grant("book1", "catalog", rig.device.id, "write");
  rig.keys.caps["catalog"] = "write";
  // The new name changes the entry's digest, so it is due again. The unchanged header is not
  // resent, which leaves two new operations, both in the catalog.
  args.ownerRoster[0]["name"] = "Desk 2";
  EXPECT_EQ(rig.round(args).status, std::nullopt);
  EXPECT_EQ(storedBuckets(rig), (Keys{"header", "header", "catalog", "catalog"}));
}

}  // namespace
}  // namespace voma
