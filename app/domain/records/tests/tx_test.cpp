// Reading, writing, copying and comparing transactions.
#include <gtest/gtest.h>

#include <algorithm>

#include "domain/common/json.h"
#include "domain/common/record_errors.h"
#include "domain/records/tx.h"

namespace voma {
namespace {

// The smallest object that reads as a transaction: happenedAt must be there, while the other keys
// have defaults.
Json minimalTx() { return Json::parse(R"({"id":"tx-1","happenedAt":1700000000000})"); }

// Takes the object by value, so the caller's copy stays as it was. A key already present is
// overwritten, which is how the tests below replace happenedAt.
Json withKey(Json obj, const char* key, Json value) {
  obj[key] = std::move(value);
  return obj;
}

// Gives each written member a value other than its default, so one that is lost on the way shows
// up in a comparison. The time carries 456 microseconds beyond its millisecond, which the JSON
// form cannot hold.
Tx fullTx() {
  Tx tx;
  tx.id = "tx-7-d0123456789abcdef";
  tx.bookId = "book-a1b2c-d0123456789abcdef";
  tx.type = TxType::transfer;
  tx.amountCents = 12345;
  tx.currency = "USD";
  tx.baseCents = 88888;
  tx.baseRate = 7.2;
  tx.baseCurrency = "CNY";
  tx.baseEstimatedAt = 1700000001000;
  tx.accountId = "acc-1";
  tx.toAccountId = "acc-2";
  tx.toAmountCents = 12000;
  tx.categoryId = "cat-3";
  tx.memberId = "p-me";
  tx.happenedAt = Clock::fromMillis(1700000000123) + std::chrono::microseconds(456);
  tx.note = "lunch 午饭";
  tx.hiddenCounterparty = true;
  tx.docId = "doc-1";
  tx.files = {TxFile{"f1", "receipt.jpg", 2048, "image/jpeg"}, TxFile{"f2", "b.pdf", 9, "application/pdf"}};
  OpRecord record;
  record.id = "rec-1";
  record.at = Clock::fromMillis(1700000000000);
  record.scope = "tx";
  record.action = "add";
  tx.records = {record};
  tx.at = 1700000009999;
  return tx;
}

TEST(TxJson, WritesEveryKeyInOrderWithNullsForAbsentOptionals) {
  Tx tx;
  tx.id = "tx-1";
  tx.happenedAt = Clock::fromMillis(5);
  // Absent optionals take two forms here: toAccountId, toAmountCents, categoryId and docId are
  // written as null, while baseRate, baseCurrency and baseEstimatedAt leave no key. An empty
  // record list and a zero stamp leave no key either.
  EXPECT_EQ(tx.toJson().dump(),
            R"({"id":"tx-1","bookId":"","type":"expense","amountCents":0,"currency":"CNY","baseCents":0,)"
            R"("accountId":"","toAccountId":null,"toAmountCents":null,"categoryId":null,"memberId":"",)"
            R"("happenedAt":5,"note":"","hiddenCounterparty":false,"docId":null,"files":[]})");
}

TEST(TxJson, FullRecordKeepsItsKeyOrderAndRoundTrips) {
  const Tx tx = fullTx();
  const Json written = tx.toJson();
  std::vector<std::string> keys;
  for (const auto& item : written.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "bookId", "type", "amountCents", "currency", "baseCents",
                                            "baseRate", "baseCurrency", "baseEstimatedAt", "accountId",
                                            "toAccountId", "toAmountCents", "categoryId", "memberId",
                                            "happenedAt", "note", "hiddenCounterparty", "docId", "files",
                                            "records", "at"}));
  const Tx back = Tx::fromJson(written);
  EXPECT_TRUE(back.sameContent(tx));
  // Writing the result again catches what sameContent passes over, such as the details of a record
  // beyond its id.
  EXPECT_EQ(back.toJson().dump(), written.dump());
  EXPECT_EQ(back.at, tx.at);
  EXPECT_EQ(written["happenedAt"], 1700000000123) << "microseconds are not written";
}

TEST(TxJson, RoundTripThroughTextIsByteIdentical) {
  // Unlike the test above, this one goes through real text, so number forms such as 7.2 must also
  // survive printing and parsing.
  const std::string text = fullTx().toJson().dump();
  EXPECT_EQ(Tx::fromJson(Json::parse(text)).toJson().dump(), text);
}

TEST(TxJson, BaseRateIsWrittenAsARealEvenWhenWhole) {
  // The rate arrives as the integer 7, is held as 7.0, and must leave as a real so that its JSON
  // type does not depend on its value.
  const Tx tx = Tx::fromJson(withKey(minimalTx(), "baseRate", 7));
  ASSERT_TRUE(tx.baseRate.has_value());
  EXPECT_EQ(*tx.baseRate, 7.0);
  EXPECT_TRUE(tx.toJson()["baseRate"].is_number_float());
}

TEST(TxJson, StampIsWrittenOnlyWhenPositive) {
  // Reading keeps the stamp as given, even -5. Only writing drops it when it is not above zero.
  for (const std::int64_t stamp : {0L, -5L}) {
    const Tx tx = Tx::fromJson(withKey(minimalTx(), "at", stamp));
    EXPECT_EQ(tx.at, stamp);
    EXPECT_FALSE(tx.toJson().contains("at")) << stamp;
  }
  // A real stamp is cut to its whole part, unlike an amount, for which even 12.0 fails.
  EXPECT_EQ(Tx::fromJson(withKey(minimalTx(), "at", 12.9)).at, 12);
  EXPECT_EQ(Tx::fromJson(withKey(minimalTx(), "at", "12")).at, 0) << "a text stamp is tolerated as 0";
}

TEST(TxJson, TypeIsTolerant) {
  // Names match by exact case, so "Transfer" is as unknown as "refund". Unknown names, numbers and
  // null become an expense instead of failing the read.
  const std::pair<Json, TxType> cases[] = {
      {"income", TxType::income}, {"transfer", TxType::transfer}, {"Transfer", TxType::expense},
      {"refund", TxType::expense}, {2, TxType::expense},           {nullptr, TxType::expense},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(Tx::fromJson(withKey(minimalTx(), "type", value)).type, expected) << value.dump();
  }
  EXPECT_EQ(Tx::fromJson(minimalTx()).type, TxType::expense) << "missing type";
}

TEST(TxJson, MissingAndNullKeysGiveDefaults) {
  // An explicit null counts the same as a missing key: currency and note are null here, the other
  // checked members are missing, and both kinds get their defaults.
  const Tx tx = Tx::fromJson(withKey(withKey(minimalTx(), "currency", nullptr), "note", nullptr));
  EXPECT_EQ(tx.currency, "CNY");
  EXPECT_EQ(tx.note, "");
  EXPECT_EQ(tx.amountCents, 0);
  EXPECT_FALSE(tx.toAccountId.has_value());
  EXPECT_FALSE(tx.hiddenCounterparty);
  EXPECT_TRUE(tx.files.empty());
  EXPECT_TRUE(tx.records.empty());
}

TEST(TxJson, WrongJsonTypesFailTheWholeRead) {
  // One bad member rejects the whole transaction. Integer members refuse reals even when whole
  // (12.0, 3.0), and nothing is converted from text. Note that files must be a list, while a
  // wrongly typed records value is tolerated further down.
  const std::pair<const char*, Json> cases[] = {
      {"amountCents", "100"},        {"amountCents", 12.0},        {"baseCents", 1.5},
      {"toAmountCents", true},       {"baseEstimatedAt", 3.0},     {"currency", 156},
      {"accountId", Json::array()},  {"note", false},              {"hiddenCounterparty", "yes"},
      {"files", "receipt.jpg"},      {"files", Json::object()},    {"docId", 1},
      {"baseRate", "7.1"},           {"categoryId", Json::object()},
  };
  for (const auto& [key, value] : cases) {
    EXPECT_THROW(Tx::fromJson(withKey(minimalTx(), key, value)), RecordTypeError) << key << "=" << value.dump();
  }
  EXPECT_THROW(Tx::fromJson(Json::array()), RecordTypeError);
}

TEST(TxJson, HappenedAtReading) {
  // Fractions are cut toward zero on reading: 1.9 gives 1 and -1.9 gives -1, not -2.
  EXPECT_EQ(Clock::toMillis(Tx::fromJson(withKey(minimalTx(), "happenedAt", 1.9)).happenedAt), 1);
  EXPECT_EQ(Clock::toMillis(Tx::fromJson(withKey(minimalTx(), "happenedAt", -1.9)).happenedAt), -1);
  // The largest time accepted; one millisecond more is a range error, as tested below.
  EXPECT_EQ(Clock::toMillis(Tx::fromJson(withKey(minimalTx(), "happenedAt", 8640000000000000)).happenedAt),
            8640000000000000);

  // Values that are no number give a format error, not the type error that other members give. The
  // try block is there to check the exact message, which EXPECT_THROW cannot do, and ADD_FAILURE
  // lets the loop go on to the next value.
  for (const Json& bad : {Json(nullptr), Json("1700000000000"), Json(true), Json::array(), Json::object()}) {
    try {
      Tx::fromJson(withKey(minimalTx(), "happenedAt", bad));
      ADD_FAILURE() << "accepted " << bad.dump();
    } catch (const RecordFormatError& e) {
      EXPECT_STREQ(e.what(), "time must be unix millis");
    }
  }
  Json missing = minimalTx();
  missing.erase("happenedAt");
  EXPECT_THROW(Tx::fromJson(missing), RecordFormatError);

  // The last two do not fit a signed 64-bit integer. They must be refused before any conversion,
  // since 18446744073709551615 would otherwise wrap to -1, a time that looks valid.
  for (const Json& far : {Json(8640000000000001), Json(-8640000000000001), Json(1e300), Json(18446744073709551615u)}) {
    EXPECT_THROW(Tx::fromJson(withKey(minimalTx(), "happenedAt", far)), RecordRangeError) << far.dump();
  }
}

TEST(TxJson, TimeBeforeTheEpochIsWrittenRoundedDown) {
  Tx tx;
  // This is -0.5 milliseconds: rounding down writes -1, where cutting toward zero would write 0.
  tx.happenedAt = TimePoint{std::chrono::microseconds(-500)};
  EXPECT_EQ(tx.toJson()["happenedAt"], -1);
}

TEST(TxJson, FilesKeepOnlyObjectsAndReadLeniently) {
  // The three elements that are no objects are dropped without an error. The one left has only an
  // id and takes the defaults for the rest.
  const Tx tx = Tx::fromJson(withKey(minimalTx(), "files", Json::parse(R"([7, {"id":"f1"}, "x", null])")));
  ASSERT_EQ(tx.files.size(), 1u);
  EXPECT_EQ(tx.files[0], (TxFile{"f1", "", 0, "application/octet-stream"}));
}

TEST(TxFileJson, SizeIsTolerantOtherKeysAreNot) {
  // Reals are cut toward zero (-3.7 gives -3), and text, flags and null count as 0. The name and
  // mime of the same file stay strict.
  const std::pair<Json, std::int64_t> sizes[] = {{12.9, 12}, {-3.7, -3}, {"12", 0}, {true, 0}, {nullptr, 0}, {40, 40}};
  for (const auto& [value, expected] : sizes) {
    EXPECT_EQ(TxFile::fromJson(Json{{"size", value}}).size, expected) << value.dump();
  }
  EXPECT_THROW(TxFile::fromJson(Json{{"name", 5}}), RecordTypeError);
  EXPECT_THROW(TxFile::fromJson(Json{{"mime", false}}), RecordTypeError);
  EXPECT_EQ(TxFile{}.toJson().dump(), R"({"id":"","name":"","size":0,"mime":"application/octet-stream"})");
}

TEST(TxJson, RecordsAreTolerantOfNonListsButNotOfBadElements) {
  // A records value that is no list reads as an empty history. Inside a list, elements that are no
  // objects are skipped, but an object with a bad member fails the whole transaction.
  EXPECT_TRUE(Tx::fromJson(withKey(minimalTx(), "records", "history")).records.empty());
  EXPECT_TRUE(Tx::fromJson(withKey(minimalTx(), "records", 3)).records.empty());
  EXPECT_EQ(Tx::fromJson(withKey(minimalTx(), "records", Json::parse(R"([1,{"id":"r1"}])"))).records.size(), 1u);
  EXPECT_THROW(Tx::fromJson(withKey(minimalTx(), "records", Json::parse(R"([{"id":5}])"))), RecordTypeError);
}

TEST(TxCopyWith, ReplacesOnlyWhatIsGivenAndClearFlagsWin) {
  const Tx tx = fullTx();
  // The JSON holds the stamp too, so this also shows that an empty change leaves it alone.
  EXPECT_EQ(tx.copyWith({}).toJson(), tx.toJson()) << "nothing given changes nothing";

  TxChanges onlyStamp;
  // changedAt is the one change that lands in a member of another name, at, and sameContent does
  // not see it.
  onlyStamp.changedAt = 42;
  const Tx stamped = tx.copyWith(onlyStamp);
  EXPECT_EQ(stamped.at, 42);
  EXPECT_TRUE(stamped.sameContent(tx));

  TxChanges clearing;
  // Both a new account and its clear flag are given, and the flag must win. The flags exist beside
  // the values because an empty optional in TxChanges already means "leave as it is".
  clearing.toAccountId = "acc-9";
  clearing.clearToAccount = true;
  clearing.clearToAmount = true;
  clearing.clearCategory = true;
  clearing.note = "changed";
  const Tx cleared = tx.copyWith(clearing);
  EXPECT_FALSE(cleared.toAccountId.has_value());
  EXPECT_FALSE(cleared.toAmountCents.has_value());
  EXPECT_FALSE(cleared.categoryId.has_value());
  EXPECT_EQ(cleared.note, "changed");
  EXPECT_EQ(cleared.docId, tx.docId);
  EXPECT_EQ(cleared.hiddenCounterparty, tx.hiddenCounterparty);
  EXPECT_EQ(cleared.baseRate, tx.baseRate);
}

TEST(TxSameContent, ComparesEverythingButTheStamp) {
  const Tx tx = fullTx();
  // Applies one change to a fresh copy of the full transaction, so no case builds on the one
  // before it.
  const auto differs = [&](auto change) {
    Tx other = tx;
    change(other);
    return !tx.sameContent(other);
  };
  EXPECT_FALSE(differs([](Tx& t) { t.at = 1; }));
  // 456 + 100 = 556 microseconds, still inside the same millisecond.
  EXPECT_FALSE(differs([](Tx& t) { t.happenedAt += std::chrono::microseconds(100); })) << "same millisecond";
  EXPECT_FALSE(differs([](Tx& t) { t.records[0].action = "edit"; })) << "records compare by id only";
  EXPECT_TRUE(differs([](Tx& t) { t.happenedAt += std::chrono::milliseconds(1); }));
  // Files are compared in order, so the same two swapped count as different.
  EXPECT_TRUE(differs([](Tx& t) { std::swap(t.files[0], t.files[1]); }));
  EXPECT_TRUE(differs([](Tx& t) { t.files[1].size = 10; }));
  EXPECT_TRUE(differs([](Tx& t) { t.records[0].id = "rec-2"; }));
  // A longer list differs even though its beginning matches.
  EXPECT_TRUE(differs([](Tx& t) { t.records.push_back(t.records[0]); }));
  EXPECT_TRUE(differs([](Tx& t) { t.baseRate.reset(); }));
  EXPECT_TRUE(differs([](Tx& t) { t.baseRate = 7.2000001; }));
  EXPECT_TRUE(differs([](Tx& t) { t.toAccountId.reset(); }));
  EXPECT_TRUE(differs([](Tx& t) { t.hiddenCounterparty = false; }));
  EXPECT_TRUE(differs([](Tx& t) { t.docId = "doc-2"; }));
  EXPECT_TRUE(differs([](Tx& t) { t.baseEstimatedAt.reset(); }));
}

TEST(TxSameContent, HoldsAcrossTheJsonFormForMicrosecondTimes) {
  Tx tx = fullTx();
  // 1234.999 milliseconds are written as 1234 and read back without the fraction. The two are
  // equal only because sameContent compares whole milliseconds.
  tx.happenedAt = Clock::fromMillis(1234) + std::chrono::microseconds(999);
  EXPECT_TRUE(Tx::fromJson(tx.toJson()).sameContent(tx));
}

TEST(TxByTime, NewestFirstAndEqualTimesKeepTheirOrder) {
  const auto at = [](const char* id, std::int64_t millis) {
    Tx tx;
    tx.id = id;
    tx.happenedAt = Clock::fromMillis(millis);
    return tx;
  };
  EXPECT_LT(txByTime(at("a", 2), at("b", 1)), 0);
  EXPECT_GT(txByTime(at("a", 1), at("b", 2)), 0);
  EXPECT_EQ(txByTime(at("a", 1), at("b", 1)), 0);

  // Forty entries share three times, so each time has 13 or 14 ties, enough for an unstable sort
  // to be likely to mix them up.
  std::vector<Tx> list;
  for (int i = 0; i < 40; ++i) list.push_back(at(std::to_string(i).c_str(), i % 3));
  sortByTime(list);
  std::vector<std::string> ids;
  for (const Tx& tx : list) ids.push_back(tx.id);
  std::vector<std::string> expected;
  // The expected order takes the times from newest to oldest and, within each, the order of
  // insertion: 2, 5, 8 and so on, then 1, 4, 7, then 0, 3, 6.
  for (int millis : {2, 1, 0}) {
    for (int i = 0; i < 40; ++i) {
      if (i % 3 == millis) expected.push_back(std::to_string(i));
    }
  }
  EXPECT_EQ(ids, expected);
}

TEST(TxRecord, OffersItsJsonThroughTheCommonOperation) {
  const Tx tx = fullTx();
  EXPECT_EQ(recordToJson(tx), tx.toJson());
  EXPECT_EQ(recordToJson(tx.files[0]), tx.files[0].toJson());
}

}  // namespace
}  // namespace voma
