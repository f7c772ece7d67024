// The baseline read from a book's sync state, the records that changed since,
// the outbox cleanup after accounts go, and the outbox items' stored form.
#include <gtest/gtest.h>

#include "domain/access/book_doc.h"
#include "domain/common/json.h"
#include "domain/common/record_errors.h"
#include "domain/records/account.h"
#include "domain/records/book.h"
#include "domain/records/category.h"
#include "domain/records/tx.h"
#include "domain/sync/sync_baseline.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_plain_records.h"

namespace voma {
namespace {

// The digest is taken over the text that syncPlainJson writes, not over the Json tree, so two
// plains count as equal here when their written text is equal.
std::string digestOf(const Json& plain) { return syncPlainDigest(syncPlainJson(plain)); }

struct BookData {
  Book book;
  std::vector<Account> accounts;
  std::vector<Category> categories;
  std::vector<OpRecord> records;
  std::vector<Tx> txs;
  std::vector<BookDoc> docs;
  std::vector<SyncVoid> voids;

  std::vector<std::string> unsynced(const SyncBaseline& baseline, const Json* acl = nullptr,
                                    const Json* catalog = nullptr) const {
    // The empty optional and the false stand where the cover test passes "f-1" and its ready flag,
    // so no list made through this helper has a cover to report. With acl and catalog left null, a
    // settled book lists nothing for them either.
    return unsyncedSincePull(baseline, {book, accounts, categories, records, txs, docs, voids, std::nullopt, false,
                                        acl, catalog});
  }
};

BookData sampleBook() {
  BookData data;
  data.book.id = "b-1";
  data.book.name = "Home";
  Account cash, card;
  cash.id = "a-1";
  card.id = "a-2";
  data.accounts = {cash, card};
  // A transfer touches two accounts, so this one record has two keys in the baseline, tx:t-1:a-1
  // and tx:t-1:a-2. The later tests rely on that to settle one side without the other.
  Tx transfer;
  transfer.id = "t-1";
  transfer.type = TxType::transfer;
  transfer.accountId = "a-1";
  transfer.toAccountId = "a-2";
  data.txs = {transfer};
  return data;
}

// Everything of the book as synced now.
SyncBaseline settledBaseline(const BookData& data) {
  SyncBaseline baseline;
  baseline.synced["header"] = digestOf(headerSyncPlain(data.book, data.categories, {}));
  for (const Account& account : data.accounts) {
    baseline.synced["account:" + account.id] = digestOf(accountSyncPlain(account, {}));
  }
  for (const Tx& tx : data.txs) {
    // Each touched account gets its own entry, and both carry the same digest because txSyncPlain
    // takes no account. These key spellings must match the ones unsyncedSincePull looks up, or
    // settled records would be listed as changed.
    for (const std::string& account : syncTouchedAccounts(tx.accountId, tx.toAccountId)) {
      baseline.synced["tx:" + tx.id + ":" + account] = digestOf(txSyncPlain(tx));
    }
  }
  return baseline;
}

TEST(SyncBaseline, TheEmptyBaselineListsEveryRecord) {
  BookData data = sampleBook();
  BookDoc doc;
  doc.id = "doc-1";
  // A document whose id stays empty; it is absent from the expected list, so it must be passed
  // over rather than give a bare "doc:" key.
  BookDoc noId;
  data.docs = {doc, noId};
  data.voids = {{"b-1", "t-9", "a-1", std::nullopt, {}, {}}};
  const Json acl = Json{{"kind", "acl_put"}};
  const Json catalog = Json{{"kind", "catalog_put"}};
  // The vectors are compared element by element, so the order of kinds is checked too. The
  // transfer appears once as tx:t-1 although neither of its two buckets is settled.
  EXPECT_EQ(data.unsynced(SyncBaseline{}, &acl, &catalog),
            (std::vector<std::string>{"header", "account:a-1", "account:a-2", "tx:t-1", "doc:doc-1", "void:t-9", "acl",
                                      "catalog"}));
}

TEST(SyncBaseline, SettledRecordsAreNotListedUntilTheyChange) {
  BookData data = sampleBook();
  SyncBaseline baseline = settledBaseline(data);
  EXPECT_TRUE(data.unsynced(baseline).empty());

  // The changes from here on build on each other: the name stays "Renamed" until the last step,
  // which is why "header" remains in every list up to there.
  data.book.name = "Renamed";
  EXPECT_EQ(data.unsynced(baseline), std::vector<std::string>{"header"});

  baseline.synced.erase("tx:t-1:a-2");
  EXPECT_EQ(data.unsynced(baseline), (std::vector<std::string>{"header", "tx:t-1"}))
      << "a transfer settled in one bucket only";
  // The digest for a-2 is still missing at this point. The pushed key alone settles that bucket,
  // while a-1 is settled by its digest, so the transfer leaves the list.
  baseline.pushed.insert("tx:t-1:a-2");
  EXPECT_EQ(data.unsynced(baseline), std::vector<std::string>{"header"}) << "with no digest, pushed counts";
  baseline.synced["header"] = "stale";
  baseline.pushed.insert("header");
  // The name is back to the one first settled, but the stored digest is now "stale", so it cannot
  // match. The header is listed even though its key is in pushed, since pushed is consulted only
  // where no digest is known.
  data.book.name = "Home";
  EXPECT_EQ(data.unsynced(baseline), std::vector<std::string>{"header"}) << "a known digest outranks pushed";
}

TEST(SyncBaseline, CoverOnlyWhenReady) {
  BookData data = sampleBook();
  const SyncBaseline baseline = settledBaseline(data);
  SyncBookNow now{data.book, data.accounts, data.categories, data.records, data.txs, data.docs, data.voids,
                  std::string("f-1"), false};
  EXPECT_TRUE(unsyncedSincePull(baseline, now).empty());
  // Nothing but the flag changes between the two calls. The baseline has neither a digest nor a
  // pushed key for the cover, so it is listed as soon as it is ready.
  now.coverReady = true;
  EXPECT_EQ(unsyncedSincePull(baseline, now), std::vector<std::string>{"cover"});
}

TEST(SyncBaseline, ReadFromTheSyncState) {
  const SyncBaseline baseline = SyncBaseline::fromSyncState(Json::parse(
      R"({"pullGaps":{"a-1":[1]},"pushed":["header"],"synced":{"tx:1:a":"ab"},"deks":{"a-1":"k","a-2":""}})"));
  EXPECT_FALSE(baseline.accountCaps) << "no caps in the state";
  // Only the keys of pullGaps are kept; the list [1] under a-1 leaves no trace in the baseline.
  EXPECT_EQ(baseline.gapBuckets, std::set<std::string>{"a-1"});
  EXPECT_EQ(baseline.pushed, std::set<std::string>{"header"});
  EXPECT_EQ(baseline.synced.at("tx:1:a"), "ab");
  EXPECT_EQ(SyncBaseline::fromSyncState(Json::parse(R"({"accountCaps":{"a-1":"write"}})")).accountCaps,
            (std::map<std::string, std::string>{{"a-1", "write"}}));
  // A field that is present with the wrong shape throws instead of being read as empty: a map for
  // a list, a list for a map, a text for a map, and a number as a cap.
  for (const char* bad : {R"({"pushed":{}})", R"({"synced":[]})", R"({"pullGaps":"x"})", R"({"accountCaps":{"a":1}})"}) {
    EXPECT_THROW(SyncBaseline::fromSyncState(Json::parse(bad)), RecordTypeError) << bad;
  }
  // An empty or null key text does not make a bucket keyed, so only a-1 is left of the three
  // entries.
  EXPECT_EQ(syncKeyedBuckets(Json::parse(R"({"deks":{"a-1":"k","a-2":"","a-3":null}})")),
            std::set<std::string>{"a-1"});
}

TEST(SyncBaseline, KeysOfGoneAccounts) {
  // The cases differ in which ends are gone: both, only the first, the only one there is, and an
  // account that is live but missing from the last argument below.
  const std::vector<SyncVoid> voids{
      {"b", "t-both-gone", "a-gone", std::string("a-gone-2"), {}, {}},
      {"b", "t-to-live", "a-gone", std::string("a-live"), {}, {}},
      {"b", "t-no-to", "a-gone", std::nullopt, {}, {}},
      {"b", "t-unhandled", "a-unhandled", std::nullopt, {}, {}},
  };
  const std::vector<std::string> queue{"account:a-gone", "void:t-both-gone", "tx:t-1",     "void:t-to-live",
                                       "account:a-live", "void:t-no-to",     "account:a-unhandled",
                                       "void:t-unhandled"};
  // The result holds the keys to drop, in queue order. account:a-unhandled stays because the
  // account is in the live set, yet void:t-unhandled goes because its account is not in the last
  // set. One end in that set is enough to keep void:t-to-live.
  EXPECT_EQ(syncDropGoneAccountKeys({"a-live", "a-unhandled"}, queue, voids, {"a-live"}),
            (std::vector<std::string>{"account:a-gone", "void:t-both-gone", "void:t-no-to", "void:t-unhandled"}))
      << "a live account's key stays even when this device does not handle its key";
}

TEST(OutboxItems, JsonRoundTrip) {
  OpRecord deletion;
  deletion.id = "op-1";
  deletion.scope = "tx";
  deletion.action = "delete";
  const SyncVoid item{"b", "t-1", "a-1", std::nullopt, {"f-1"}, {deletion}};
  const Json json = item.toJson();
  // An absent second account is written as an explicit null, whereas an empty records list is left
  // out of the object altogether.
  EXPECT_TRUE(json["toAccountId"].is_null());
  const SyncVoid back = SyncVoid::fromJson(json);
  EXPECT_EQ(back.toJson(), json);
  EXPECT_FALSE((SyncVoid{"b", "t-1", "a-1", std::nullopt, {}, {}}.toJson().contains("records")));
  // A number among the file ids is read as its text, 1 becoming "1", and the fields missing from
  // this object do not make the reading fail.
  EXPECT_EQ(SyncVoid::fromJson(Json::parse(R"({"fileIds":[1,"f"]})")).fileIds, (std::vector<std::string>{"1", "f"}));

  // Missing texts read as empty, but a field that is present with a number throws, as the bookId
  // of 5 shows.
  const SyncFileUp up = SyncFileUp::fromJson(Json::parse(R"({"bookId":"b"})"));
  EXPECT_EQ(up, (SyncFileUp{"b", "", ""}));
  EXPECT_THROW(SyncFileUp::fromJson(Json::parse(R"({"bookId":5})")), RecordTypeError);
  EXPECT_EQ(SyncFileDrop::fromJson(SyncFileDrop{"b", "t", "f", "a"}.toJson()), (SyncFileDrop{"b", "t", "f", "a"}));
}

TEST(OutboxItems, AStoredListKeepsEveryItemThatReads) {
  const auto voids = outboxItemsFromJson<SyncVoid>(
      Json::parse(R"([{"id":"t-1"},{"id":"t-2","fileIds":"f"},"loose",{"id":"t-3","accountId":7},{"id":"t-4"}])"));
  std::vector<std::string> ids;
  for (const SyncVoid& item : voids.items) ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"t-1", "t-4"}));
  // The three skipped are t-2, whose fileIds is a text and not a list, the loose string, and t-3
  // with a number as its account. Each is counted and the reading goes on to t-4.
  EXPECT_EQ(voids.skipped, 3u);
  // An object where a list is expected gives no items instead of an exception.
  EXPECT_TRUE(outboxItemsFromJson<SyncFileUp>(Json::parse(R"({"bookId":"b"})")).items.empty());
}

}  // namespace
}  // namespace voma
