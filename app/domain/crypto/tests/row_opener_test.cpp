// The row opener must open exactly the rows BookCrypto::open opens, to the same text.
#include <gtest/gtest.h>

#include "domain/common/json.h"
#include "domain/crypto/book_crypto.h"
#include "domain/crypto/row_opener.h"

namespace voma {
namespace {

const Bytes kKey(32, 7);

struct Stored {
  const char* name;
  Json envelope;  // as BookCrypto::open sees the row
};

Json sealed(const Json& payload) { return BookCrypto::seal(kKey, "book-a", "tx", payload, 4); }

// The envelope is taken by value, so each altered row is a copy and the sound one can be reused.
Json changed(Json envelope, const char* key, Json value) {
  envelope[key] = std::move(value);
  return envelope;
}

// Rows of book-a and kind tx, sound and damaged, in the order one opener meets them.
std::vector<Stored> storedRows() {
  const Json sound = sealed(Json{{"id", "t-1"}, {"note", "обед 午饭"}});
  std::string cipher = sound["cipher"].get<std::string>();
  // Swapping A and B always changes the symbol yet keeps it valid base64. The text still decodes,
  // and the row must fail at the tag check instead.
  cipher[0] = cipher[0] == 'A' ? 'B' : 'A';
  std::string mac = sound["mac"].get<std::string>();
  mac[1] = mac[1] == 'A' ? 'B' : 'A';
  // One opener reads all these rows in turn, so order matters: sound rows follow failed ones and
  // short rows follow long ones, which would expose state or plain text left over from the row
  // before. In "YR==" the R is 010001, of which only the first two bits belong to the single byte;
  // the last 1 is the stray bit.
  return {
      {"sound", sound},
      {"another book", BookCrypto::seal(kKey, "book-b", "tx", Json::object(), 1)},
      {"another kind", BookCrypto::seal(kKey, "book-a", "doc", Json::object(), 1)},
      {"another key", BookCrypto::seal(Bytes(32, 8), "book-a", "tx", Json::object(), 1)},
      {"sound after failures", sealed(Json{{"id", "t-2"}})},
      {"version 2 stored", changed(sound, "v", 2)},
      {"cipher changed", changed(sound, "cipher", cipher)},
      {"tag changed", changed(sound, "mac", mac)},
      {"nonce too short", changed(sound, "nonce", bytesToBase64(Bytes(11, 1)))},
      {"tag too short", changed(sound, "mac", bytesToBase64(Bytes(15, 1)))},
      {"nonce not base64", changed(sound, "nonce", "%%%%")},
      {"cipher with a stray bit", changed(sound, "cipher", "YR==")},
      {"empty cipher", changed(sound, "cipher", "")},
      {"a list sealed", sealed(Json::array({1, 2}))},
      {"a long note", sealed(Json{{"id", "t-4"}, {"note", std::string(300, 'x')}})},
      {"an empty object after a long one", sealed(Json::object())},
      {"a long note that fails", changed(sealed(Json{{"note", std::string(300, 'y')}}), "v", 5)},
      {"a short one after a failure", sealed(Json{{"id", "t-5"}})},
      {"sound at the end", sealed(Json{{"id", "t-3"}, {"n", 1.5}})},
  };
}

TEST(RowOpener, OpensWhatTheEnvelopeOpenerOpens) {
  RowOpener opener(kKey, "book-a", "tx");
  for (const Stored& row : storedRows()) {
    SCOPED_TRACE(row.name);
    const Json& e = row.envelope;
    // The opener is bound to book-a and tx and never sees a row's own bookId or kind. The envelope
    // is relabelled to match, so both sides answer the same question, and a row sealed for book-b
    // fails on both.
    const std::optional<Json> expected = BookCrypto::open(kKey, changed(changed(e, "bookId", "book-a"), "kind", "tx"));
    const auto plain = opener.open(e["v"].get<std::int64_t>(), e["nonce"].get<std::string>(),
                                   e["mac"].get<std::string>(), e["cipher"].get<std::string>());
    // The opener leaves the JSON to its reader: a text that is no object opens here.
    const Json parsed = plain ? Json::parse(*plain, nullptr, false) : Json();
    // Parsing runs without exceptions and marks bad text as discarded. The sealed list shows why
    // the object check is needed: the opener returns its text, while BookCrypto::open gives
    // nothing.
    const bool object = plain && !parsed.is_discarded() && parsed.is_object();
    ASSERT_EQ(object, expected.has_value());
    if (expected) {
      EXPECT_EQ(parsed.dump(), expected->dump());
    }
    // This holds for each text that opens, the list included. Reading past size() is valid only
    // because of the promised kPlainPadding bytes.
    if (plain) {
      // Zero bytes follow the text, for parsers that read ahead.
      for (std::size_t i = 0; i < RowOpener::kPlainPadding; ++i) ASSERT_EQ(plain->data()[plain->size() + i], '\0');
    }
  }
}

// The constructor accepts a 16-byte key without complaint and the refusal shows up in open, unlike
// RowSealer, which throws on construction.
TEST(RowOpener, AKeyOfAnotherSizeOpensNothing) {
  const Json e = sealed(Json::object());
  RowOpener opener(Bytes(16, 7), "book-a", "tx");
  EXPECT_FALSE(opener.open(1, e["nonce"].get<std::string>(), e["mac"].get<std::string>(), e["cipher"].get<std::string>()));
}

}  // namespace
}  // namespace voma
