/*
 * Turns a book's configuration and ledger into JSON and back and checks that nothing is lost or
 * reordered on the way. One sample configuration feeds the tests of the JSON form, of splitting
 * into parts and joining them again, and of a round trip through a real vault in a temporary
 * folder. Round trips are compared as JSON, so a field counts only when it is written out.
 * Hand-made malformed input shows which fields fall back to a default and which throw.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <random>

#include "domain/vault/book_payloads.h"
#include "domain/vault/book_store.h"
#include "domain/vault/config_records.h"
#include "domain/crypto/memory_secret_store.h"
#include "domain/common/record_errors.h"
#include "domain/tests/run_task.h"

namespace voma {
namespace {

// A configuration with something in each list, so that a part lost in a round trip shows up as a
// difference.
BookConfigPayload sampleConfig() {
  BookConfigPayload config;
  config.book = Book::fromJson(Json{{"id", "book-ab1cd-p-me"}, {"name", "Дом 家"}});
  // The three members differ in how they carry devices: a list, a single deviceCode, and nothing
  // at all.
  config.members = {
      Person::fromJson(Json{{"id", "p-me"}, {"name", "Me"}, {"devices", Json::array({{{"id", "d0123456789abcdef"}, {"code", "c1"}}})}}),
      Person::fromJson(Json{{"id", "p-2"}, {"name", "Old"}, {"deviceCode", "AB12"}}),
      Person::fromJson(Json{{"id", "p-3"}, {"name", "None"}})};
  // The slash and the space in the first id matter once the configuration is split, because the
  // vault names such parts by list and id, as in accounts/a-2.
  config.accounts = {Account::fromJson(Json{{"id", "a/1 x"}, {"name", "Cash"}}),
                     Account::fromJson(Json{{"id", "a-2"}, {"name", "Card"}})};
  config.merchants = {Merchant::fromJson(Json{{"id", "m-1"}, {"name", "Shop"}})};
  config.permGroups = {PermissionGroup::fromJson(Json{{"id", "g-1"}, {"name", "Staff"}})};
  config.pipelines = {DocPipeline::fromJson(Json{{"kind", "expense"}}), DocPipeline::fromJson(Json{{"kind", "income"}})};
  config.features = BookFeatures::fromJson(Json{{"advance", true}, {"at", 1700000000001}});
  config.categories = std::vector<Category>{Category::fromJson(Json{{"id", "c-1"}, {"name", "Food"}})};
  config.fx = BookFx::fromJson(Json{{"manual", {{"EUR", 0.9}}}, {"provider", true}});
  config.records = {OpRecord::fromJson(Json{{"id", "r-1"}, {"at", 1700000000000}, {"action", "add"}})};
  return config;
}

// Gives the keys in the order Json iterates them. The expected lists are not alphabetical, so the
// comparisons also hold the writer to its order.
std::vector<std::string> keysOf(const Json& obj) {
  std::vector<std::string> keys;
  for (const auto& item : obj.items()) keys.push_back(item.key());
  return keys;
}

TEST(BookPayloadsTest, ConfigurationJsonForm) {
  const Json json = sampleConfig().toJson();
  EXPECT_EQ(keysOf(json), (std::vector<std::string>{"book", "members", "accounts", "merchants", "ownerDevices",
                                                    "permGroups", "pipelines", "features", "categories", "fx",
                                                    "records"}));
  EXPECT_EQ(BookConfigPayload::fromJson(json).toJson(), json);

  // Absent and empty categories are different states. Without a value the key is left out and
  // reads back as no value; an empty list is written and reads back as an empty list.
  BookConfigPayload bare = sampleConfig();
  bare.categories.reset();
  bare.records.clear();
  const Json bareJson = bare.toJson();
  EXPECT_FALSE(bareJson.contains("categories"));
  EXPECT_FALSE(bareJson.contains("records"));
  const BookConfigPayload read = BookConfigPayload::fromJson(bareJson);
  EXPECT_FALSE(read.categories);
  EXPECT_TRUE(read.records.empty());

  bare.categories = std::vector<Category>{};
  EXPECT_EQ(BookConfigPayload::fromJson(bare.toJson()).categories, std::vector<Category>{});
}

// A wrong type in these fields falls back to a default, while merchants given as an object throws
// RecordTypeError. A change to one reader must keep its field on the right side of that line.
TEST(BookPayloadsTest, LenientAndStrictFields) {
  const BookConfigPayload loose = BookConfigPayload::fromJson(
      Json{{"book", 5}, {"members", nullptr}, {"accounts", Json::array({1, {{"id", "a"}}})}, {"features", "x"},
           {"categories", nullptr}});
  EXPECT_EQ(loose.book, Book::fromJson(Json::object()));
  EXPECT_TRUE(loose.members.empty());
  // Of the two entries, the number 1 is skipped and the object with id a is kept, which leaves
  // one.
  ASSERT_EQ(loose.accounts.size(), 1u);
  EXPECT_EQ(loose.features, BookFeatures{});
  EXPECT_EQ(loose.fx, BookFx{});
  // A null reads as an empty list, unlike a missing key, which reads as no categories at all.
  EXPECT_EQ(loose.categories, std::vector<Category>{});
  EXPECT_THROW(BookConfigPayload::fromJson(Json{{"merchants", Json::object()}}), RecordTypeError);
}

TEST(BookPayloadsTest, SplitAndJoinInAnyOrderGiveTheSameConfiguration) {
  const Json json = sampleConfig().toJson();
  std::vector<Json> payloads;
  for (const ConfigPart& part : splitConfigRecords(json)) payloads.push_back(part.payload);
  // The fixed seed makes the four orders repeat from run to run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 4; ++round) {
    std::shuffle(payloads.begin(), payloads.end(), random);
    EXPECT_EQ(BookConfigPayload::fromJson(joinConfigRecords(payloads)).toJson(), json);
  }
}

TEST(BookPayloadsTest, ConfigurationSurvivesTheVault) {
  test::ensureQtApp();
  QTemporaryDir dir;
  BookStorePaths paths;
  paths.appSupportDir = std::filesystem::path(dir.path().toStdString()) / "support";
  paths.documentsDir = std::filesystem::path(dir.path().toStdString()) / "docs";
  auto store = test::runTask(BookStore::open(std::make_shared<MemorySecretStore>(), paths));
  const Bytes key(32, 3);
  BookConfigPayload config = sampleConfig();
  store->writeConfigPayload(key, "b", config.toJson(), 0);
  // The second write has one account fewer and no devices for the first member. Anything of the
  // first write still taken into account on reading would make the result differ from config.
  config.accounts.erase(config.accounts.begin());
  config.members[0] = Person::fromJson(Json{{"id", "p-me"}, {"name", "Me"}, {"devices", Json::array()}});
  store->writeConfigPayload(key, "b", config.toJson(), 0);
  const auto read = store->readConfigPayload(key, "b");
  ASSERT_TRUE(read);
  EXPECT_EQ(BookConfigPayload::fromJson(*read).toJson(), config.toJson());
}

TEST(BookPayloadsTest, LedgerJsonForm) {
  Tx tx;
  tx.id = "t-1";
  tx.happenedAt = Clock::fromMillis(1700000000000);
  const BookLedgerPayload ledger{{tx}, {}, {ComposeShortcut::fromJson(Json{{"id", "s-1"}})}};
  const Json json = ledger.toJson();
  EXPECT_EQ(keysOf(json), (std::vector<std::string>{"transactions", "bookDocs", "shortcuts"}));
  EXPECT_EQ(BookLedgerPayload::fromJson(json).toJson(), json);
  // Neither 1 nor "x" is an object, so both are skipped. The keys missing from the input are still
  // written out, as empty arrays and in the fixed order.
  const BookLedgerPayload empty = BookLedgerPayload::fromJson(Json{{"transactions", Json::array({1, "x"})}});
  EXPECT_TRUE(empty.transactions.empty());
  EXPECT_EQ(empty.toJson().dump(), R"({"transactions":[],"bookDocs":[],"shortcuts":[]})");
}

}  // namespace
}  // namespace voma
