// The row reader parses transactions straight from their text; the tree reader
// (Tx::fromJson over a parsed Json) is the reference it must agree with.
#include <gtest/gtest.h>

#include <string>

#include "domain/common/json.h"
#include "domain/common/record_errors.h"
#include "domain/records/tx.h"
#include "domain/records/tx_text_reader.h"

namespace voma {
namespace {

// What reading a text gives, in words: the transaction written back, no object,
// or the kind of failure.
template <class Read>
std::string outcome(Read read) {
  // The record errors are caught ahead of std::exception, whose handler would otherwise take any
  // of them derived from it and blur the kinds apart. An unexpected exception becomes part of the
  // compared text instead of ending the test.
  try {
    const std::optional<Tx> tx = read();
    // Comparing the written JSON is stricter than sameContent: it includes the stamp and every
    // written detail of the records.
    return tx ? tx->toJson().dump() : "no JSON object";
  } catch (const RecordTypeError&) {
    return "type error";
  } catch (const RecordFormatError&) {
    return "format error";
  } catch (const RecordRangeError&) {
    return "range error";
  } catch (const std::exception& e) {
    return std::string("other error: ") + e.what();
  }
}

std::string throughTree(const std::string& text) {
  return outcome([&]() -> std::optional<Tx> {
    // The arguments mean no callback and no exceptions, so broken text gives a discarded value.
    // That case and a valid value that is no object are both turned into "no JSON object" here,
    // before Tx::fromJson could answer the latter with a type error.
    const Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return Tx::fromJson(value);
  });
}

std::string throughRowReader(TxTextReader& reader, const std::string& text) {
  // The row reader is given text with kJsonTextPadding more bytes after it, while the view covers
  // the text alone. Filling them with 'x' instead of blanks makes a reader that takes padding for
  // content stumble over it. The string must outlive the read, since the view points into it.
  std::string padded = text + std::string(kJsonTextPadding, 'x');
  return outcome([&] { return reader.read(std::string_view(padded.data(), text.size())); });
}

// One text for both readers. The name serves to find a failing case in the test output.
struct Case {
  const char* name;
  std::string text;
  std::string expected;  // a word of the outcome, or "tx" for a transaction
};

// Puts a valid time first, so the fields passed in must start with a comma or be empty. A case
// about happenedAt itself writes its whole object or repeats the key.
std::string tx(const std::string& fields) { return R"({"happenedAt":1700000000000)" + fields + "}"; }

// Fields of unknown keys, each with a comma before it.
std::string unknownKeys(int count) {
  // Two keys, for example, give ,"k0":0,"k1":1 and so fit directly after the time in tx() or after
  // any other field.
  std::string fields;
  for (int i = 0; i < count; ++i) fields += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
  return fields;
}

const Case kCases[] = {
    // valid
    {"every field",
     R"({"id":"t-1","bookId":"b","type":"transfer","amountCents":-12,"currency":"USD","baseCents":99,)"
     R"("baseRate":7.25,"baseCurrency":"CNY","baseEstimatedAt":17,"accountId":"a","toAccountId":"a2",)"
     R"("toAmountCents":5,"categoryId":"c","memberId":"p","happenedAt":1700000000123,"note":"午饭 \"x\"\n\u00e9\ud83d\ude00",)"
     R"("hiddenCounterparty":true,"docId":"d","files":[{"id":"f","name":"r.jpg","size":2048,"mime":"image/jpeg"}],)"
     R"("records":[{"id":"r","at":1700000000000,"actorId":"p","deviceId":"dv","scope":"tx","action":"edit",)"
     R"("txType":"expense","fromCents":1,"toCents":2,"text":"t","subjectId":"s","fromCurrency":"JPY","toCurrency":"USD"}],)"
     R"("at":1700000009999})",
     "tx"},
    {"only the time", tx(""), "tx"},
    {"white space and unknown keys", " \n{ \"happenedAt\" : 5 , \"extra\" : [1, {\"a\": null}], \"id\" : \"t\" }\t", "tx"},
    {"a text with a NUL escape", tx(R"(,"note":"a\u0000b")"), "tx"},
    {"largest 64-bit amount", tx(R"(,"amountCents":9223372036854775807,"baseCents":-9223372036854775808)"), "tx"},
    {"negative zero amount", tx(R"(,"amountCents":-0,"baseRate":-0)"), "tx"},
    {"rate written as integer", tx(R"(,"baseRate":7)"), "tx"},
    // lenient
    {"nulls give defaults",
     tx(R"(,"id":null,"type":null,"amountCents":null,"currency":null,"baseRate":null,"toAccountId":null,)"
        R"("hiddenCounterparty":null,"files":null,"records":null,"at":null)"),
     "tx"},
    {"unknown type name", tx(R"(,"type":"Transfer")"), "tx"},
    {"type of another JSON type", tx(R"(,"type":2)"), "tx"},
    {"files keep only objects", tx(R"(,"files":[7,{"id":"f","size":12.9},"x",null,[]])"), "tx"},
    {"file sizes of every kind", tx(R"(,"files":[{"size":"12"},{"size":true},{"size":-3.7},{"size":1e300}])"), "tx"},
    {"records of another type", tx(R"(,"records":"history")"), "tx"},
    {"records keep only objects", tx(R"(,"records":[1,{"id":"r"},null])"), "tx"},
    {"record times of every kind",
     tx(R"(,"records":[{"at":"123"},{"at":" -7 "},{"at":12.5},{"at":null},{"at":true},{"at":"x"},{"at":18446744073709551615}])"),
     "range error"},
    {"record times that read", tx(R"(,"records":[{"at":"123"},{"at":" -7 "},{"at":12.5},{"at":null},{"at":"x"}])"), "tx"},
    {"stamp as real", tx(R"(,"at":12.9)"), "tx"},
    {"stamp as text", tx(R"(,"at":"12")"), "tx"},
    {"stamp beyond 64 bits", tx(R"(,"at":18446744073709551615)"), "tx"},
    {"stamp beyond every integer", tx(R"(,"at":184467440737095516160)"), "tx"},
    {"stamp far below", tx(R"(,"at":-9223372036854775809)"), "tx"},
    {"time as real", R"({"happenedAt":-1.9})", "tx"},
    {"time in exponent form", R"({"happenedAt":1.7E12})", "tx"},
    {"repeated key, the last is kept", tx(R"(,"amountCents":"x","amountCents":5)"), "tx"},
    {"repeated key, the last fails", tx(R"(,"amountCents":5,"amountCents":"x")"), "type error"},
    {"repeated time", R"({"happenedAt":"x","happenedAt":3})", "tx"},
    {"key repeated among keys alike", tx(R"(,"note":"a","nope":1,"note":"b","notes":2,"not":3,"note":"c")"), "tx"},
    {"repeated key in a record", tx(R"(,"records":[{"id":5,"scope":"tx","id":"r"}])"), "tx"},
    {"repeated key in a file", tx(R"(,"files":[{"size":"x","size":7,"mime":"a","mime":"b"}])"), "tx"},
    {"keys alike in length and letters", tx(R"(,"nXte":1,"note":"a","nYte":2,"note":"b","mote":3,"notes":4)"), "tx"},
    {"key written with escapes", tx(R"(,"\u006eote":"n","am\u006funtCents":3,"memberId":"m","memb\u0065rId":"e")"), "tx"},
    {"an empty key", tx(R"(,"":5,"id":"t","":"x")"), "tx"},
    {"a key with a NUL", tx(R"(,"id\u0000":5,"id":"t","\u0000id":6)"), "tx"},
    {"a key that is a prefix", tx(R"(,"i":5,"ids":6,"id":"t","d":7)"), "tx"},
    {"many unknown keys", tx(unknownKeys(300) + R"(,"amountCents":"x","id":"t","amountCents":5)"), "tx"},
    {"many unknown keys, the last fails", tx(unknownKeys(300) + R"(,"amountCents":5,"amountCents":"x")"), "type error"},
    {"a known key repeated among unknown ones", tx(unknownKeys(3) + R"(,"id":"a")" + unknownKeys(2) + R"(,"id":"b")"),
     "tx"},
    {"fields in the reverse order",
     R"({"at":7,"records":[{"subjectId":"s","action":"a","scope":"s","actorId":"p","at":3,"id":"r"}],)"
     R"("files":[{"mime":"m","size":1,"name":"n","id":"f"}],"docId":"d","note":"n","happenedAt":5,"memberId":"m",)"
     R"("categoryId":"c","accountId":"a","currency":"USD","amountCents":3,"type":"income","bookId":"b","id":"t"})",
     "tx"},
    {"fields in the reverse order, a key repeated",
     R"({"at":7,"note":"n","happenedAt":5,"id":"x","amountCents":3,"type":"income","id":"t","note":5})", "type error"},
    {"a record of many keys", tx(R"(,"records":[{"id":"r")" + unknownKeys(300) + R"(,"scope":"s","id":5}])"), "type error"},
    {"a file of many keys", tx(R"(,"files":[{"name":5)" + unknownKeys(300) + R"(,"name":"n"}])"), "tx"},
    {"nested objects under known keys' names",
     tx(R"(,"extra":{"id":5,"amountCents":"x"},"files":[{"id":"f","more":{"id":7}}],"records":[{"id":"r","at":{"at":1}}])"),
     "tx"},
    // invalid records
    {"integer written as real", tx(R"(,"amountCents":12.0)"), "type error"},
    {"integer written as text", tx(R"(,"amountCents":"12")"), "type error"},
    {"amount beyond 64 bits", tx(R"(,"amountCents":9223372036854775808)"), "range error"},
    {"amount below 64 bits", tx(R"(,"amountCents":-9223372036854775809)"), "type error"},
    {"amount beyond every integer", tx(R"(,"toAmountCents":184467440737095516160)"), "type error"},
    {"id of another type", tx(R"(,"id":5)"), "type error"},
    {"flag as text", tx(R"(,"hiddenCounterparty":"true")"), "type error"},
    {"rate as text", tx(R"(,"baseRate":"7.1")"), "type error"},
    {"files not a list", tx(R"(,"files":{})"), "type error"},
    {"file with a bad name", tx(R"(,"files":[{"name":5}])"), "type error"},
    {"record with a bad id", tx(R"(,"records":[{"id":5}])"), "type error"},
    {"record with a bad amount", tx(R"(,"records":[{"fromCents":1.5}])"), "type error"},
    {"record time far away", tx(R"(,"records":[{"at":8640000000000001}])"), "range error"},
    {"no time", R"({"id":"t"})", "format error"},
    {"time as text", R"({"happenedAt":"1700000000000"})", "format error"},
    {"time as flag", R"({"happenedAt":true})", "format error"},
    {"time far away", R"({"happenedAt":8640000000000001})", "range error"},
    {"time beyond 64 bits", R"({"happenedAt":18446744073709551615})", "range error"},
    // not a JSON object
    {"a list", "[]", "no JSON object"},
    {"a text", R"("x")", "no JSON object"},
    {"a number", "5", "no JSON object"},
    {"null", "null", "no JSON object"},
    {"nothing", "", "no JSON object"},
    {"cut short", R"({"happenedAt":5)", "no JSON object"},
    {"trailing text", tx("") + " x", "no JSON object"},
    {"two objects", tx("") + tx(""), "no JSON object"},
    {"bad literal in an unknown key", tx(R"(,"x":tru)"), "no JSON object"},
    {"bad number in an unknown key", tx(R"(,"x":01)"), "no JSON object"},
    {"lone high surrogate", tx(R"(,"note":"\ud800")"), "no JSON object"},
    {"lone low surrogate", tx(R"(,"note":"\udc00")"), "no JSON object"},
    {"bad escape", tx(R"(,"note":"\q")"), "no JSON object"},
    {"control character in a text", tx(",\"note\":\"a\tb\""), "no JSON object"},
    {"ill-formed UTF-8", tx(",\"note\":\"\xc3\x28\""), "no JSON object"},
    {"encoded surrogate", tx(",\"note\":\"\xed\xa0\x80\""), "no JSON object"},
    {"exponent beyond doubles", tx(R"(,"x":1e400)"), "no JSON object"},
    {"not a number", tx(R"(,"baseRate":NaN)"), "no JSON object"},
    {"trailing comma", tx(R"(,"id":"t",)"), "no JSON object"},
    {"single quotes", "{'happenedAt':5}", "no JSON object"},
};

TEST(TxTextReader, AgreesWithTheTreeReader) {
  TxTextReader reader;  // one reader for all: nothing may carry over between texts
  for (const Case& c : kCases) {
    // Adds the name and text of the case to any failure inside this round of the loop.
    SCOPED_TRACE(std::string(c.name) + ": " + c.text);
    // The tree reader's answer is computed afresh and not taken from the table, so the two readers
    // are compared in full, down to each written member.
    const std::string expected = throughTree(c.text);
    EXPECT_EQ(throughRowReader(reader, c.text), expected);
    // The table's own word is checked against the tree reader, which guards against both readers
    // changing in the same wrong way. For "tx" it is enough that the outcome starts like an
    // object, since the failure words do not.
    if (std::string(c.expected) == "tx") {
      EXPECT_EQ(expected.front(), '{') << expected;
    } else {
      // The words pin some uneven limits. An amount of 9223372036854775808 still parses as an
      // unsigned integer and is then out of range, whereas -9223372036854775809 and
      // 184467440737095516160 fit no 64-bit integer, parse as reals, and so are type errors.
      EXPECT_EQ(expected, c.expected);
    }
  }
}

TEST(TxTextReader, ReadsEveryField) {
  TxTextReader reader;
  // The padding is appended to a copy, and the view below is cut back to the length of the
  // original text.
  const std::string text = kCases[0].text + std::string(kJsonTextPadding, ' ');
  // value() throws if the text gave no object, which fails the test at once.
  const Tx read = reader.read(std::string_view(text.data(), kCases[0].text.size())).value();
  // These values are spelled out instead of taken from the tree reader, so the test stands even if
  // both readers were to share a mistake.
  EXPECT_EQ(read.type, TxType::transfer);
  EXPECT_EQ(read.note, "午饭 \"x\"\né😀");
  EXPECT_EQ(read.baseRate, 7.25);
  ASSERT_EQ(read.records.size(), 1u);
  EXPECT_EQ(read.records[0].toCurrency, "USD");
  EXPECT_EQ(read.files.at(0).size, 2048);
}

// Each record and file is read into a place of its own: what one gives, the next
// that leaves it out must not keep.
TEST(TxTextReader, RecordsAndFilesTakeNothingFromTheirNeighbours) {
  // In each list a full element comes first, then one that is no object, then one with only an id.
  // The middle one must be skipped without shifting or filling the place of the next.
  const std::string text =
      tx(R"(,"files":[{"id":"f","name":"n","size":3,"mime":"image/png"},7,{"id":"g"}],)"
         R"("records":[{"id":"r","deviceId":"d","txType":"income","fromCents":1,"text":"t"},"x",{"id":"s"}])");
  const std::string padded = text + std::string(kJsonTextPadding, ' ');
  TxTextReader reader;
  const Tx read = reader.read(std::string_view(padded.data(), text.size())).value();
  // Stops the test here if the count is wrong, because the lines below index the second element.
  ASSERT_EQ(read.files.size(), 2u);
  // The second file must show the defaults and not "n", 3 and "image/png" from the first.
  EXPECT_EQ(read.files[1].name, "");
  EXPECT_EQ(read.files[1].size, 0);
  EXPECT_EQ(read.files[1].mime, "application/octet-stream");
  ASSERT_EQ(read.records.size(), 2u);
  // Shows that the first record really held a value, so its absence in the second means something.
  EXPECT_EQ(read.records[0].deviceId, "d");
  EXPECT_EQ(read.records[1].id, "s");
  // Absent must mean an empty optional here, not an empty text or a zero.
  EXPECT_EQ(read.records[1].deviceId, std::nullopt);
  EXPECT_EQ(read.records[1].txType, std::nullopt);
  EXPECT_EQ(read.records[1].fromCents, std::nullopt);
  EXPECT_EQ(read.records[1].text, std::nullopt);
  // The members checked above are a selection; this compares the rest with the tree reader.
  EXPECT_EQ(throughRowReader(reader, text), throughTree(text));
}

}  // namespace
}  // namespace voma
