// The canonical text and digest of sync records against cases computed by an
// independent writer (fixtures/make_sync_plain_cases.py), and the small rules
// over plain keys and queue keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "domain/common/json.h"
#include "domain/records/account.h"
#include "domain/records/book.h"
#include "domain/records/category.h"
#include "domain/records/op_record.h"
#include "domain/sync/canonical_json.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_plain_records.h"
#include "domain/sync/sync_plain_rules.h"

namespace voma {
namespace {

// The path is joined to the macro when the test is compiled. If the file can't be opened the text
// stays empty and the parse throws, so missing cases fail the test instead of passing as none.
Json loadCases() {
  std::ifstream file(VOMA_SYNC_FIXTURES "/sync_plain_cases.json");
  std::stringstream text;
  text << file.rdbuf();
  return Json::parse(text.str());
}

// The record of a case, with its padding expanded the way the script expands it.
Json recordOf(const Json& fixture) {
  Json record = fixture.at("record");
  // The fixture stores only a length, and the long text is made here. The letters must match the
  // script's, since the digest covers every byte.
  if (fixture.contains("notePad")) record["note"] = std::string(fixture["notePad"].get<std::size_t>(), 'x');
  if (fixture.contains("textPad") && record["records"].is_array()) {
    for (Json& change : record["records"]) {
      // Changes that are not objects, or have no text, are left alone; the fixtures may hold such
      // entries on purpose of the case.
      if (change.is_object() && change.contains("text")) {
        change["text"] = std::string(fixture["textPad"].get<std::size_t>(), 'y');
      }
    }
  }
  return record;
}

// Each case always checks length and digest, and the text itself only where the fixture carries
// it. A long record is thus still compared in full, through its digest.
TEST(SyncPlain, MatchesTheIndependentWriter) {
  const Json cases = loadCases();
  ASSERT_FALSE(cases.empty());
  for (const Json& fixture : cases) {
    SCOPED_TRACE(fixture["name"].get<std::string>());
    const std::string text = syncPlainJson(recordOf(fixture));
    if (fixture.contains("text")) {
      EXPECT_EQ(text, fixture["text"].get<std::string>());
    }
    EXPECT_EQ(text.size(), fixture["bytes"].get<std::size_t>());
    EXPECT_LE(text.size(), kSyncPlainMaxBytes + 200) << "only a record without a list may exceed the limit";
    EXPECT_EQ(syncPlainDigest(text), fixture["sha256"].get<std::string>());
    // For records that were trimmed, the ids show which changes stayed and in what order. An entry
    // that is not an object has no id and stands for itself.
    if (fixture.contains("keptIds")) {
      std::vector<Json> kept;
      const Json written = Json::parse(text);
      for (const Json& change : written["records"]) kept.push_back(change.is_object() ? change["id"] : change);
      EXPECT_EQ(Json(kept), fixture["keptIds"]);
    }
  }
}

// Digits are the fewest that read back to the same double, so 0.1 + 0.2 needs seventeen of them. A
// whole number gets ".0" unless it is written with an exponent. Exponents start at 1e21 and above
// and below 0.000001, which is why 1e-7 has one and 0.0000152 stays... plain.
TEST(SyncPlain, RealsAreWrittenLikeECMAScriptNumbersWithAFraction) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {7.0, "7.0"},
      {6.5, "6.5"},
      {100.0, "100.0"},
      {1e-7, "1e-7"},
      {1.52e-7, "1.52e-7"},
      {0.000001, "0.000001"},
      {0.0000152, "0.0000152"},
      {1e21, "1e+21"},
      {1.2345678901234568e20, "123456789012345680000.0"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {-1.5, "-1.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {1e15, "1000000000000000.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canonicalReal(c.value), c.text) << c.text;
    // -0.0 and 0.0 compare equal as doubles, so only the text check above guards the sign.
    EXPECT_EQ(std::strtod(canonicalReal(c.value).c_str(), nullptr), c.value) << "reads back: " << c.text;
  }
}

// The note alone fills the limit, so the whole record is over it. With no changes to drop, the
// text must come out in full: other fields are never cut to make it fit.
TEST(SyncPlain, TrimsOnlyARecordsListThatIsThere) {
  Json record = Json::object();
  record["kind"] = "account_put";
  record["note"] = std::string(kSyncPlainMaxBytes, 'x');
  EXPECT_EQ(syncPlainJson(record), canonicalJson(record)) << "no records key";
  record["records"] = Json::array();
  EXPECT_EQ(syncPlainJson(record), canonicalJson(record)) << "empty records";
}

// Several plain keys can share one queue entry. "catalog/accounts/a-1" folds into "catalog", and
// "tx:t-1:a-1" loses its account part and becomes "tx:t-1". Keys that no queue entry stands for
// give nullopt, such as "catalog:keys", which has a colon where the catalog entries have a slash.
TEST(SyncPlainRules, QueueKeyOfAPlainKey) {
  const struct {
    const char* plainKey;
    std::optional<std::string> queueKey;
  } cases[] = {
      {"header", "header"},
      {"cover", "cover"},
      {"acl", "acl"},
      {"catalog", "catalog"},
      {"catalog/accounts/a-1", "catalog"},
      {"account:a-1", "account:a-1"},
      {"tx:t-1:a-1", "tx:t-1"},
      {"void:t-1:a-2", "void:t-1"},
      {"doc:d-1", "doc:d-1"},
      {"owner:d0123456789", std::nullopt},
      {"acl:acl-d0123456789", std::nullopt},
      {"catalog:keys", std::nullopt},
      {"other", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(syncQueueKeyOf(c.plainKey), c.queueKey) << c.plainKey;
}

// "cover" is both pushed and known by a digest that does not match, so it must be sent again. The
// pushed set counts only where no digest is known, and not even then for a catalog entry.
TEST(SyncPlainRules, AlreadySynced) {
  const std::string text = R"({"kind":"header_put"})";
  const std::map<std::string, std::string> synced{{"header", syncPlainDigest(text)}, {"cover", "00"}};
  const std::set<std::string> pushed{"cover", "acl", "catalog/accounts/a-1"};
  EXPECT_TRUE(syncPlainStale(text, "header", {}, synced)) << "digest equal";
  EXPECT_FALSE(syncPlainStale(text, "cover", pushed, synced)) << "a known digest decides over pushed";
  EXPECT_TRUE(syncPlainStale(text, "acl", pushed, synced)) << "no digest: pushed decides";
  EXPECT_FALSE(syncPlainStale(text, "catalog/accounts/a-1", pushed, synced)) << "catalog entries need a digest";
  EXPECT_FALSE(syncPlainStale(text, "tx:1:a", pushed, synced));
}

// The second argument decides for most keys, and the optional third one lifts the skip for a
// manager. Transactions and voids are not face keys and are never skipped here. The role names are
// matched exactly, so "Admin" does not write the header.
TEST(SyncPlainRules, FaceKeysHeaderWritersAndCatalogDone) {
  EXPECT_TRUE(syncSkipsFaceKey("account:a-1", false));
  EXPECT_FALSE(syncSkipsFaceKey("account:a-1", false, true)) << "a manager pushes the face";
  EXPECT_FALSE(syncSkipsFaceKey("catalog", true));
  for (const char* face : {"catalog", "header", "cover", "acl"}) EXPECT_TRUE(syncSkipsFaceKey(face, false)) << face;
  EXPECT_FALSE(syncSkipsFaceKey("tx:t-1", false));
  EXPECT_FALSE(syncSkipsFaceKey("void:t-1", false));

  EXPECT_TRUE(syncWritesHeader("admin"));
  EXPECT_TRUE(syncWritesHeader("sub-admin"));
  for (const char* other : {"Admin", "read", "write", ""}) EXPECT_FALSE(syncWritesHeader(other)) << other;

  // The catalog is done only when nothing was left out and nothing was offered. Three entries that
  // were held back keep it in the queue.
  EXPECT_TRUE(syncCatalogQueueDone(false, 0));
  EXPECT_FALSE(syncCatalogQueueDone(false, 3)) << "entries offered but held back";
  EXPECT_FALSE(syncCatalogQueueDone(true, 3));
}

// The action is the same for all, so the filters below can tell the records apart only by scope
// and subject.
OpRecord record(std::string id, std::string scope, std::optional<std::string> subject) {
  OpRecord r;
  r.id = std::move(id);
  r.scope = std::move(scope);
  r.action = "edit";
  r.subjectId = std::move(subject);
  return r;
}

// The expected strings fix the order of the keys too, because the digest is taken over this text
// and another order would make unchanged data look new. The category's bookId is not written, and
// an empty list of records leaves no key behind.
TEST(SyncPlainRecords, HeaderCoverAndKeyOrder) {
  Book book;
  book.id = "b-1";
  book.name = "Home";
  Category food;
  food.id = "c-1";
  food.bookId = "b-1";
  food.name = "Food";
  const std::string header = canonicalJson(headerSyncPlain(book, {food}, {}));
  EXPECT_EQ(header,
            R"({"kind":"header_put","name":"Home","baseCurrency":"CNY","nameAt":0,"currencyAt":0,"categories":[)"
            R"({"id":"c-1","name":"Food","icon":"other","color":4285228384,"group":"life","type":"expense",)"
            R"("parentId":null,"isParent":false}]})");

  EXPECT_EQ(canonicalJson(coverSyncPlain(std::nullopt)), R"({"kind":"cover_put","fileId":null})");
  // An empty file id is written as null, just like an absent one, and a time of 0 is left out. A
  // time of 9 is written, ahead of the kind.
  EXPECT_EQ(canonicalJson(coverSyncPlain(std::string(), 0)), R"({"kind":"cover_put","fileId":null})");
  EXPECT_EQ(canonicalJson(coverSyncPlain(std::string("f-1"), 9)), R"({"at":9,"kind":"cover_put","fileId":"f-1"})");
}

// Record 2 concerns the live account "a-1" and so does not belong in the header, while "a-9" is no
// longer among the accounts and its record 3 would otherwise have no place. Records 4 and 5 have
// other scopes and stay out.
TEST(SyncPlainRecords, HeaderCarriesBookRecordsAndThoseOfGoneAccounts) {
  Account live;
  live.id = "a-1";
  const std::vector<OpRecord> records{record("1", "book", std::nullopt), record("2", "account", "a-1"),
                                      record("3", "account", "a-9"), record("4", "member", "m-1"),
                                      record("5", "tx", "a-1")};
  std::vector<std::string> header;
  for (const OpRecord& r : syncHeaderRecords(records, {live})) header.push_back(r.id);
  EXPECT_EQ(header, (std::vector<std::string>{"1", "3"}));
  std::vector<std::string> ofAccount;
  for (const OpRecord& r : syncAccountRecords(records, "a-1")) ofAccount.push_back(r.id);
  EXPECT_EQ(ofAccount, (std::vector<std::string>{"2", "5"})) << "every record about the account, whatever its scope";
}

}  // namespace
}  // namespace voma
