// Change records and the lenient reading of their lists and times.
#include <gtest/gtest.h>

#include "domain/common/json.h"
#include "domain/records/op_record.h"
#include "domain/common/record_errors.h"

namespace voma {
namespace {

TEST(OpRecordList, AnythingButAListIsEmpty) {
  // The last value is a string that holds two brackets, not a list, and it is not parsed a second
  // time.
  for (const Json& value : {Json(nullptr), Json::object(), Json(3), Json("[]")}) {
    EXPECT_TRUE(opRecordsFromJson(value).empty()) << value.dump();
  }
}

TEST(OpRecordList, KeepsOnlyObjectsAndFailsOnABadOne) {
  // The 1 and the "x" are skipped, while an object with nothing but an id is kept, with time 0 and
  // empty texts for the other fields checked here.
  const auto records = opRecordsFromJson(Json::parse(R"([1, {"id": "r1"}, "x"])"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].id, "r1");
  EXPECT_EQ(Clock::toMillis(records[0].at), 0);
  EXPECT_EQ(records[0].actorId, "");
  EXPECT_EQ(records[0].scope, "");
  EXPECT_EQ(records[0].action, "");
  // Skipping covers entries that are not objects. The fractional amount in the second object fails
  // the whole list, so r1 is not returned either.
  EXPECT_THROW(opRecordsFromJson(Json::parse(R"([{"id": "r1"}, {"fromCents": 1.5}])")), RecordTypeError);
}

TEST(OpRecordJson, TimeIsLenient) {
  // Integers are read as they are, and so are strings holding a whole number, with a sign and
  // outer blanks allowed. A JSON floating-point number gives 0 even when whole, as 12.0 does, and
  // so does a string of digits too long for 64 bits.
  const std::pair<Json, std::int64_t> cases[] = {
      {123, 123},        {"123", 123},  {" -45 ", -45}, {"+7", 7},    {12.5, 0},
      {12.0, 0},         {true, 0},     {nullptr, 0},   {"12a", 0},   {"", 0},
      {"1e3", 0},        {"--1", 0},    {"99999999999999999999", 0},
  };
  for (const auto& [value, millis] : cases) {
    EXPECT_EQ(Clock::toMillis(OpRecord::fromJson(Json{{"at", value}}).at), millis) << value.dump();
  }
  EXPECT_EQ(Clock::toMillis(OpRecord::fromJson(Json::object()).at), 0);
}

TEST(OpRecordJson, TimeBeyondTheRangeFails) {
  // A time that was read but lies out of range throws instead of falling back to 0; the limit
  // itself, 8640000000000000, is accepted below. The third value is the largest unsigned 64-bit
  // integer, which would become -1, a time within range, if it wrapped to signed.
  for (const Json& value : {Json(8640000000000001), Json("-8640000000000001"), Json(18446744073709551615u)}) {
    EXPECT_THROW(OpRecord::fromJson(Json{{"at", value}}), RecordRangeError) << value.dump();
  }
  EXPECT_NO_THROW(OpRecord::fromJson(Json{{"at", 8640000000000000}}));
}

TEST(OpRecordJson, WrongTypesFail) {
  for (const char* key : {"id", "actorId", "scope", "action", "txType", "text", "subjectId", "deviceId",
                          "fromCurrency", "toCurrency"}) {
    // Each object has a single key, and missing keys are accepted, so the error can come only from
    // the wrong type of that key.
    EXPECT_THROW(OpRecord::fromJson(Json{{key, 1}}), RecordTypeError) << key;
  }
  for (const char* key : {"fromCents", "toCents"}) {
    EXPECT_THROW(OpRecord::fromJson(Json{{key, "1"}}), RecordTypeError) << key;
    EXPECT_THROW(OpRecord::fromJson(Json{{key, 1.0}}), RecordTypeError) << key;
  }
}

TEST(OpRecordJson, WritesFixedKeysWithNullsAndTheLastThreeOnlyWhenPresent) {
  OpRecord record;
  record.id = "rec-1";
  record.at = Clock::fromMillis(99);
  record.actorId = "p-me";
  record.scope = "book";
  record.action = "edit";
  EXPECT_EQ(record.toJson().dump(),
            R"({"id":"rec-1","at":99,"actorId":"p-me","scope":"book","action":"edit","txType":null,)"
            R"("fromCents":null,"toCents":null,"text":null,"subjectId":null})");

  record.deviceId = "d0123456789abcdef";
  record.fromCurrency = "JPY";
  record.toCurrency = "BTC";
  record.fromCents = 100;
  record.toCents = -5;
  record.txType = "expense";
  const std::string written = record.toJson().dump();
  EXPECT_EQ(written,
            R"({"id":"rec-1","at":99,"actorId":"p-me","scope":"book","action":"edit","txType":"expense",)"
            R"("fromCents":100,"toCents":-5,"text":null,"subjectId":null,"deviceId":"d0123456789abcdef",)"
            R"("fromCurrency":"JPY","toCurrency":"BTC"})");
  // Reading the text and writing it again has to give the same text, so no key is lost or moved on
  // the way.
  EXPECT_EQ(OpRecord::fromJson(Json::parse(written)).toJson().dump(), written);
}

}  // namespace
}  // namespace voma
