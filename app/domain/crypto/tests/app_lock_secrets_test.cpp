// Recovery codes and seals, sync-secret envelopes, grace periods and lock entries.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "domain/crypto/app_lock_secrets.h"
#include "domain/common/json.h"
#include "domain/common/json_many_keys.h"

namespace voma {
namespace {

// One fixed key for the tests below, so that an opened seal can be compared with known bytes.
const Bytes kAppKey(BookCrypto::kKeySize, 7);

TEST(RecoveryCode, IsEightGroupsOfFourOverTheAlphabet) {
  const std::regex shape("^([A-HJ-NP-Z2-9]{4}-){7}[A-HJ-NP-Z2-9]{4}$");
  std::set<char> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string code = generateRecoveryCode();
    ASSERT_EQ(code.size(), 39u);
    ASSERT_TRUE(std::regex_match(code, shape)) << code;
    for (const char c : code) seen.insert(c);
  }
  // 200 codes of 160 random bits reach every symbol: the 5-bit cut covers 0 to 31.
  EXPECT_EQ(seen.size(), 33u);  // 32 symbols and "-"
}

// Case, dashes and spaces must not matter on opening, since the code is typed by hand.
TEST(RecoverySeal, OpensWithTheCodeHoweverItIsTyped) {
  const std::string code = "ABCD-EFGH-JKLM-NPQR-STUV-WXYZ-2345-6789";
  const std::string seal = sealRecovery(code, kAppKey);
  const Json parsed = Json::parse(seal);
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed.begin().key(), "salt");

  for (const std::string& typed : {code, std::string("abcd-efgh-jklm-npqr-stuv-wxyz-2345-6789"),
                                  std::string("ABCD EFGH JKLM NPQR STUV WXYZ 2345 6789"),
                                  std::string("ABCDEFGHJKLMNPQRSTUVWXYZ23456789")}) {
    EXPECT_EQ(openRecovery(typed, seal), kAppKey) << typed;
  }
  // Only the last symbol differs from the real code. A wrong code is an ordinary outcome, reported
  // as an empty optional and not as an exception.
  EXPECT_EQ(openRecovery("ABCD-EFGH-JKLM-NPQR-STUV-WXYZ-2345-6788", seal), std::nullopt);
}

// The salt is stored inside the seal, so sealing the same code and key again gives a different
// text, and neither seal depends on the other to open.
TEST(RecoverySeal, EachSealHasAFreshSaltAndBothOpen) {
  const std::string code = generateRecoveryCode();
  const std::string first = sealRecovery(code, kAppKey);
  const std::string second = sealRecovery(code, kAppKey);
  EXPECT_NE(Json::parse(first)["salt"], Json::parse(second)["salt"]);
  EXPECT_EQ(openRecovery(code, first), kAppKey);
  EXPECT_EQ(openRecovery(code, second), kAppKey);
}

TEST(RecoverySeal, DamagedSealsOpenToNothing) {
  const std::string code = generateRecoveryCode();
  Json seal = Json::parse(sealRecovery(code, kAppKey));
  // The valid wrap is kept so that in most of the cases below the salt alone is at fault.
  const std::string wrap = seal["wrap"];
  // The damage goes from the outside in: text that is not JSON, JSON that is no object, a field of
  // the wrong type, a missing field, a salt that is too short or not base64, and a wrap without
  // its contents. Each must give an empty optional, so a caller needs no exception handling for a
  // spoilt seal.
  const std::vector<std::string> damaged{
      "not json",
      "[]",
      Json{{"salt", 5}, {"wrap", wrap}}.dump(),
      Json{{"salt", seal["salt"]}}.dump(),
      Json{{"salt", "c2hvcnQ="}, {"wrap", wrap}}.dump(),  // a salt of the wrong length
      Json{{"salt", "%%%"}, {"wrap", wrap}}.dump(),
      Json{{"salt", seal["salt"]}, {"wrap", "{}"}}.dump(),
  };
  for (const std::string& text : damaged) EXPECT_EQ(openRecovery(code, text), std::nullopt) << text;
}

TEST(SyncSecretEnvelope, RecognisesOnlyVersionTwoOfKindApp) {
  const std::string envelope = protectSyncSecret("secret", kAppKey);
  const Json parsed = Json::parse(envelope);
  EXPECT_EQ(parsed["v"], 2);
  EXPECT_EQ(parsed["kind"], "app");
  EXPECT_TRUE(isSyncSecretEnvelope(envelope));
  // The version must be the number 2, so the string "2" is refused even with the right kind. Text
  // that is not JSON, or not an object, is answered with false and does not throw.
  for (const char* text : {R"({"v":"2","kind":"app","wrap":"x"})", R"({"v":1,"kind":"app"})",
                           R"({"v":2,"kind":"device"})", "[2]", "plain token", ""}) {
    EXPECT_FALSE(isSyncSecretEnvelope(text)) << text;
  }
}

TEST(SyncSecretEnvelope, OpeningFollowsTheLock) {
  const std::string envelope = protectSyncSecret("s\xC3\xA9" "cret", kAppKey);
  const Bytes otherKey(BookCrypto::kKeySize, 9);
  // Lock on: only an envelope with the right app key opens.
  EXPECT_EQ(openSyncSecret(envelope, kAppKey, true), "s\xC3\xA9" "cret");
  // With the lock on, a missing key, a wrong key, a plain value and an envelope whose wrap is a
  // number all end in the same SyncLocked, so callers have one case to handle.
  EXPECT_THROW(openSyncSecret(envelope, std::nullopt, true), SyncLocked);
  EXPECT_THROW(openSyncSecret(envelope, otherKey, true), SyncLocked);
  EXPECT_THROW(openSyncSecret("plain", kAppKey, true), SyncLocked);
  EXPECT_THROW(openSyncSecret(R"({"v":2,"kind":"app","wrap":3})", kAppKey, true), SyncLocked);
  // Lock off: only a plain value comes back, unchanged.
  EXPECT_EQ(openSyncSecret("plain", std::nullopt, false), "plain");
  EXPECT_EQ(openSyncSecret("plain", kAppKey, false), "plain");
  // Having the right key is not enough: with the lock off an envelope is refused, never opened and
  // never handed back as if it were the plain secret.
  EXPECT_THROW(openSyncSecret(envelope, kAppKey, false), SyncLocked);
}

// Read as JSON in one go, a secret gives what opening it and parsing the text
// give, and fails the same ways.
TEST(SyncSecretEnvelope, ReadingAsJsonMatchesOpeningThenParsing) {
  // The key tx:b stands before tx:a on purpose: comparing dumps as well as values then also checks
  // the order in which keys come out.
  const std::string state = R"({"synced":{"tx:b":"2","tx:a":"1"},"pushed":["tx:a"],"applied":7})";
  const std::string envelope = protectSyncSecret(state, kAppKey);
  // This envelope is intact and opens, but the text inside stops in the middle of an object, so
  // the failure must come from the parser and not from the lock.
  const std::string notJsonInside = protectSyncSecret("{\"synced\":", kAppKey);
  struct Case {
    std::string stored;
    bool lockOn;
  };
  for (const Case& each : {Case{state, false}, Case{envelope, true}, Case{"[1,2]", false}, Case{"\"text\"", false}}) {
    SCOPED_TRACE(each.stored);
    const Json read = openSyncSecretManyKeys(each.stored, kAppKey, each.lockOn);
    EXPECT_EQ(read, parseJsonManyKeys(openSyncSecret(each.stored, kAppKey, each.lockOn)));
    EXPECT_EQ(read.dump(), parseJsonManyKeys(openSyncSecret(each.stored, kAppKey, each.lockOn)).dump());
  }
  // A mismatch between lock and stored value is SyncLocked, while broken JSON is parse_error
  // whether it was stored plain or sealed. Merging the two would make damaged data look like a
  // locked app.
  EXPECT_THROW(openSyncSecretManyKeys(envelope, kAppKey, false), SyncLocked);
  EXPECT_THROW(openSyncSecretManyKeys(state, kAppKey, true), SyncLocked);
  EXPECT_THROW(openSyncSecretManyKeys(envelope, std::nullopt, true), SyncLocked);
  EXPECT_THROW(openSyncSecretManyKeys("{\"synced\":", kAppKey, false), nlohmann::json::parse_error);
  EXPECT_THROW(openSyncSecretManyKeys(notJsonInside, kAppKey, true), nlohmann::json::parse_error);
}

TEST(SyncSecretEnvelope, BytesThatAreNotUtf8FailToDecode) {
  Json envelope = Json::parse(protectSyncSecret("x", kAppKey));
  // The bytes 0xff 0xfe can never occur in UTF-8. They are wrapped under the right key, so
  // unwrapping succeeds and only the decoding to text can fail.
  envelope["wrap"] = BookCrypto::wrapKey(kAppKey, Bytes{0xff, 0xfe});
  // EXPECT_THROW with std::runtime_error would also accept a SyncLocked derived from it, so the
  // handlers are written out, with the narrower one first.
  try {
    openSyncSecret(envelope.dump(), kAppKey, true);
    FAIL() << "no error";
  } catch (const SyncLocked&) {
    FAIL() << "a decoding error is not a locked secret";
  } catch (const std::runtime_error&) {
  }
}

// A value off the list becomes 15, not its nearest neighbour: 45 does not go to 30 or 60, and 901
// does not go to 900.
TEST(AppLockGrace, KeepsAllowedValuesOnly) {
  for (const std::int64_t allowed : {0, 15, 30, 60, 300, 900}) EXPECT_EQ(clampAppLockGrace(allowed), allowed);
  for (const std::int64_t other : {-1, 1, 45, 901, 3600}) EXPECT_EQ(clampAppLockGrace(other), 15);
}

// A false "on" is left out of the entry altogether, while the other fields are written even at
// their defaults. The exact text is compared, so field order counts too.
TEST(BookLockEntry, WritesOnOnlyWhenTrue) {
  EXPECT_EQ(bookLockEntry({}).dump(), R"({"bio":false,"grace":15,"destroy":false,"fails":0,"until":0})");
  EXPECT_EQ(bookLockEntry({.on = true, .bio = true, .grace = 60, .destroy = true, .fails = 2, .until = 1700000000000})
                .dump(),
            R"({"on":true,"bio":true,"grace":60,"destroy":true,"fails":2,"until":1700000000000})");
}

}  // namespace
}  // namespace voma
