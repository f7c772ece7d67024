/*
 * Exercises the sealing of JSON payloads into envelopes, the wrapping of keys, and the base64 and
 * recovery-code helpers used with them. Most envelope tests seal a payload, alter the envelope or
 * the key, and hand it to open, which answers with an empty optional on failure. Key wraps follow
 * the same pattern with wrapKey and unwrapKey. The recovery tests check that differently typed
 * codes reduce to one text and so to one derived key.
 */
#include <gtest/gtest.h>

#include "domain/crypto/book_crypto.h"
#include "domain/common/json.h"

namespace voma {
namespace {

const Bytes kKey(32, 7);

// Text outside ASCII, a whole number and a fraction are mixed so that comparing dumps catches a
// change of encoding or of number type.
Json samplePayload() {
  return Json{{"id", "t-1"}, {"note", "обед 午饭"}, {"amount", 1250}, {"rate", 1.5}};
}

TEST(BookCryptoTest, SealedRowOpensWithItsOwnBookKindAndVersion) {
  const Json envelope = BookCrypto::seal(kKey, "book-a", "tx", samplePayload(), 4);
  EXPECT_EQ(envelope["v"], 1);
  EXPECT_EQ(envelope["rev"], 4);
  std::vector<std::string> keys;
  for (const auto& item : envelope.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"v", "bookId", "kind", "rev", "nonce", "mac", "cipher"}));
  const auto opened = BookCrypto::open(kKey, envelope);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->dump(), samplePayload().dump());
}

// Each case alters one field of a sound envelope; a null value stands for removing the field. Only
// a changed rev still opens, which shows that rev is not covered by the authentication and must
// not be relied on as proof of anything.
TEST(BookCryptoTest, AuthenticatedFieldsBindTheEnvelope) {
  const Json envelope = BookCrypto::seal(kKey, "book-a", "tx", samplePayload(), 4);
  struct Case {
    const char* key;
    Json value;
    bool opens;
  };
  const Case cases[] = {
      {"bookId", "book-b", false}, {"kind", "doc", false}, {"v", 2, false},  {"rev", 99, true},
      {"mac", nullptr, false},     {"cipher", "%%", false}, {"nonce", "AAAA", false},
  };
  for (const Case& c : cases) {
    Json changed = envelope;
    if (c.value.is_null()) {
      changed.erase(c.key);
    } else {
      changed[c.key] = c.value;
    }
    EXPECT_EQ(BookCrypto::open(kKey, changed).has_value(), c.opens) << c.key;
  }
  EXPECT_FALSE(BookCrypto::open(Bytes(32, 8), envelope));
  EXPECT_FALSE(BookCrypto::open(kKey, Json::array()));
}

// Sealing takes any of these values; it is opening that insists on an object, even when key and
// tag are right.
TEST(BookCryptoTest, OnlyObjectPayloadsOpen) {
  for (const Json& value : {Json::array({1, 2}), Json(5), Json("text")}) {
    EXPECT_FALSE(BookCrypto::open(kKey, BookCrypto::seal(kKey, "b", "tx", value, 1))) << value.dump();
  }
}

// Key and payload are the same in both, so only a fresh nonce per seal can make the ciphers
// differ.
TEST(BookCryptoTest, TwoSealsDifferInNonceAndCipher) {
  const Json a = BookCrypto::seal(kKey, "b", "tx", samplePayload(), 1);
  const Json b = BookCrypto::seal(kKey, "b", "tx", samplePayload(), 1);
  EXPECT_NE(a["nonce"], b["nonce"]);
  EXPECT_NE(a["cipher"], b["cipher"]);
}

TEST(BookCryptoTest, KeyWrapOpensOnlyUnderItsKey) {
  const Bytes secret = BookCrypto::newBmk();
  const std::string wrap = BookCrypto::wrapKey(kKey, secret);
  EXPECT_EQ(BookCrypto::unwrapKey(kKey, wrap), secret);
  EXPECT_FALSE(BookCrypto::unwrapKey(Bytes(32, 9), wrap));
  EXPECT_FALSE(BookCrypto::unwrapKey(kKey, "not json"));
  EXPECT_FALSE(BookCrypto::unwrapKey(kKey, "[1]"));
  // An empty secret comes back as an empty byte list, which is distinct from the empty optional of
  // a failed unwrap.
  EXPECT_EQ(BookCrypto::unwrapKey(kKey, BookCrypto::wrapKey(kKey, {})), Bytes{});
}

TEST(BookCryptoTest, Base64IsStandardWithPadding) {
  // The 16 bits of fb ff split into 111110, 111111 and 1111 filled up with 00: values 62, 63 and
  // 60, written "+", "/" and "8", with one "=" for padding. Missing padding and the URL alphabet's
  // "-" and "_" are refused.
  EXPECT_EQ(bytesToBase64(Bytes{0xfb, 0xff}), "+/8=");
  EXPECT_EQ(base64ToBytes("+/8="), (Bytes{0xfb, 0xff}));
  EXPECT_FALSE(base64ToBytes("+/8"));
  EXPECT_FALSE(base64ToBytes("-_8="));
  EXPECT_EQ(base64ToBytes(""), Bytes{});
}

TEST(BookCryptoTest, RandomBytes) {
  EXPECT_TRUE(BookCrypto::randomBytes(0).empty());
  EXPECT_EQ(BookCrypto::newBmk().size(), 32u);
  EXPECT_NE(BookCrypto::newBmk(), BookCrypto::newBmk());
}

TEST(BookCryptoTest, RecoveryCodeNormalisation) {
  EXPECT_EQ(normalizeRecoveryCode(" ab12-cd34\tef56 - gh78\n"), "AB12CD34EF56GH78");
  // No-break and ideographic spaces are dropped like ASCII blanks. Upper-casing follows Unicode,
  // so the sharp s below grows into two letters.
  EXPECT_EQ(normalizeRecoveryCode("ab\u00a0cd\u3000ef"), "ABCDEF");
  EXPECT_EQ(normalizeRecoveryCode("straße"), "STRASSE");
}

// The key is derived from the normalised code, so spelling does not matter, but one other symbol
// or another salt gives another key.
TEST(BookCryptoTest, RecoveryKeyIgnoresCaseDashesAndBlanks) {
  const Bytes salt(16, 3);
  const Bytes key = BookCrypto::recoveryKey("ABCD-EFGH-2345", salt);
  EXPECT_EQ(key.size(), 32u);
  EXPECT_EQ(BookCrypto::recoveryKey(" abcd efgh\t2345 ", salt), key);
  EXPECT_NE(BookCrypto::recoveryKey("ABCD-EFGH-2346", salt), key);
  EXPECT_NE(BookCrypto::recoveryKey("ABCD-EFGH-2345", Bytes(16, 4)), key);
}

}  // namespace
}  // namespace voma
