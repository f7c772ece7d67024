// The catalog as one plaintext and as the entries that travel one row each.
#include <gtest/gtest.h>

#include "domain/access/doc_pipeline.h"
#include "domain/access/permission_group.h"
#include "domain/common/json.h"
#include "domain/money/fx.h"
#include "domain/records/account.h"
#include "domain/records/book.h"
#include "domain/records/book_features.h"
#include "domain/records/category.h"
#include "domain/records/merchant.h"
#include "domain/records/op_record.h"
#include "domain/records/person.h"
#include "domain/sync/canonical_json.h"
#include "domain/sync/catalog_sync.h"
#include "domain/sync/sync_plain.h"

namespace voma {
namespace {

std::vector<std::string> keysOf(const std::vector<CatalogEntry>& entries) {
  std::vector<std::string> keys;
  for (const CatalogEntry& entry : entries) keys.push_back(entry.key);
  return keys;
}

struct Sample {
  Book book;
  std::vector<Category> categories;
  std::vector<Account> accounts;
  std::vector<Person> members;
  std::vector<PermissionGroup> groups;
  std::vector<Merchant> merchants;
  std::vector<DocPipeline> pipelines;
  BookFeatures features;
  BookFx fx;
  std::vector<OpRecord> records;

  Json plain(std::int64_t nameAt = 0) const {
    return catalogSyncPlain({&book, nameAt, 0}, {categories, accounts, members, groups, merchants, pipelines, features,
                                                 fx, records});
  }
};

Sample sample() {
  Sample s;
  s.book.id = "b-1";
  s.book.name = "Home";
  Account a;
  a.id = "a/b";
  a.bookId = "b-1";
  s.accounts = {a};
  Person owner;
  owner.id = "m-1";
  owner.role = MemberRole::owner;
  owner.note = "secret";
  s.members = {owner};
  PermissionGroup g;
  g.id = "g-1";
  g.accountIds = {"a/b", "gone"};
  s.groups = {g};
  DocPipeline p;
  p.kind = BookDocKind::expense;
  s.pipelines = {p};
  OpRecord edit, removal;
  edit.id = "op-1";
  edit.action = "edit";
  removal.id = "op 2";
  removal.action = "remove";
  s.records = {edit, removal};
  return s;
}

TEST(CatalogSync, PlaintextKeepsGroupsWholeAndNotesOut) {
  const Json plain = sample().plain(7);
  std::vector<std::string> keys;
  for (const auto& [key, value] : plain.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"kind", "book", "accounts", "members", "permGroups", "merchants",
                                            "pipelines", "features", "fx", "records"}))
      << "no categories when there are none";
  EXPECT_EQ(canonicalJson(plain["book"]), R"({"name":"Home","nameAt":7,"baseCurrency":"CNY"})");
  EXPECT_FALSE(plain["members"][0].contains("note"));
  EXPECT_EQ(plain["permGroups"][0]["accountIds"], Json({"a/b", "gone"}));
  EXPECT_FALSE(catalogSyncPlain({}, {{}, {}, {}, {}, {}, {}, BookFeatures{}, BookFx{}, {}}).contains("book"));
}

TEST(CatalogSync, EntriesOneRowEach) {
  const std::vector<CatalogEntry> entries = catalogSyncEntries(sample().plain(7));
  EXPECT_EQ(keysOf(entries),
            (std::vector<std::string>{"catalog/book/name", "catalog/book/baseCurrency", "catalog/accounts/a%2Fb",
                                      "catalog/members/m-1", "catalog/permGroups/g-1", "catalog/pipelines/expense",
                                      "catalog/features", "catalog/fx", "catalog/records/op-1", "catalog/records/op%202"}));
  EXPECT_EQ(canonicalJson(entries[0].plain),
            R"({"kind":"catalog_put","entryKey":"catalog/book/name","book":{"name":"Home","nameAt":7}})");
  EXPECT_EQ(canonicalJson(entries[1].plain),
            R"({"kind":"catalog_put","entryKey":"catalog/book/baseCurrency","book":{"baseCurrency":"CNY"}})");
  const Json& account = entries[2].plain["accounts"][0];
  EXPECT_EQ(account.begin().key(), "bookId") << "row keys sorted: " << account.dump();
  EXPECT_EQ(std::prev(account.end()).key(), "type");

  std::vector<std::string> editKeys, removalKeys;
  for (const auto& [key, value] : entries[8].plain.items()) editKeys.push_back(key);
  for (const auto& [key, value] : entries[9].plain.items()) removalKeys.push_back(key);
  EXPECT_EQ(editKeys, (std::vector<std::string>{"kind", "entryKey", "records"}));
  EXPECT_EQ(removalKeys, (std::vector<std::string>{"kind", "entryKey", "records", "members", "permGroups",
                                                   "categories", "merchants", "accounts"}));
}

TEST(CatalogSync, EntryTextDoesNotDependOnInsertionOrder) {
  Json one = Json::object();
  one["kind"] = "catalog_put";
  one["accounts"] = Json::parse(R"([{"id":"a-1","name":"Cash","extra":{"z":1,"b":[{"y":2,"c":3}]}}])");
  Json two = Json::object();
  two["accounts"] = Json::parse(R"([{"extra":{"b":[{"c":3,"y":2}],"z":1},"name":"Cash","id":"a-1"}])");
  two["kind"] = "catalog_put";
  const std::string first = syncPlainJson(catalogSyncEntries(one).at(0).plain);
  EXPECT_EQ(first, syncPlainJson(catalogSyncEntries(two).at(0).plain));
  EXPECT_EQ(syncPlainDigest(first), syncPlainDigest(syncPlainJson(catalogSyncEntries(two).at(0).plain)));
}

TEST(CatalogSync, KeysSortInUtf16CodeUnitOrder) {
  // U+1F600 is a surrogate pair (D83D DE00) and sorts before U+FF21 in UTF-16,
  // although its UTF-8 bytes (F0 …) come after those of U+FF21 (EF …).
  const Json value = Json::parse(R"({"\uff21":1,"\ud83d\ude00":2,"b":3,"\u00e9":4})");
  std::vector<std::string> keys;
  const Json ordered = orderedCatalogValue(value);
  for (const auto& [key, item] : ordered.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "\u00e9", "\U0001F600", "\uFF21"}));
}

TEST(CatalogSync, RowsWithoutAnIdAndOtherShapes) {
  const Json plain = Json::parse(R"({"kind":"catalog_put","entryKey":"x",
    "members":[{"id":""},{"kind":"phone"},{"name":"none"},"loose",{"id":12}],
    "accounts":{"not":"a list"},"extra":[{"b":1,"a":2}],"book":"old"})");
  const std::vector<CatalogEntry> entries = catalogSyncEntries(plain);
  EXPECT_EQ(keysOf(entries), (std::vector<std::string>{"catalog/members/phone", "catalog/members/12",
                                                       "catalog/accounts", "catalog/extra", "catalog/book"}))
      << "an empty id does not fall back to the kind";
  EXPECT_EQ(canonicalJson(entries[3].plain["extra"]), R"([{"a":2,"b":1}])");
  EXPECT_EQ(keysOf(catalogSyncEntries(plain, std::set<std::string>{"catalog/extra"})),
            std::vector<std::string>{"catalog/extra"});
}

TEST(CatalogSync, EncodesIdsAsUriComponents) {
  EXPECT_EQ(catalogEncodeId("a/b"), "a%2Fb");
  EXPECT_EQ(catalogEncodeId("Az09-_.!~*'()"), "Az09-_.!~*'()");
  EXPECT_EQ(catalogEncodeId("a b+c?&=#%"), "a%20b%2Bc%3F%26%3D%23%25");
  EXPECT_EQ(catalogEncodeId("账"), "%E8%B4%A6");
}

TEST(CatalogSync, BookNameOfAnEntry) {
  EXPECT_EQ(catalogBookNameFromJson(R"({"kind":"catalog_put","book":{"name":"  Home  "}})"), "Home");
  EXPECT_EQ(catalogBookNameFromJson(R"({"book":{"name":"   "}})"), std::nullopt);
  EXPECT_EQ(catalogBookNameFromJson(R"({"book":{"name":null}})"), std::nullopt);
  EXPECT_EQ(catalogBookNameFromJson(R"({"book":"Home"})"), std::nullopt);
  EXPECT_EQ(catalogBookNameFromJson("not json"), std::nullopt);
}

}  // namespace
}  // namespace voma
