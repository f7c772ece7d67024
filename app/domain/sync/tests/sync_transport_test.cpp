/*
 * Checks the pieces of a signed sync request, from the canonical text through the signature to
 * identifiers and hex, and also how a failed reply becomes a word and which cloud addresses are
 * accepted. The signature is checked with libsodium directly, against a canonical text written out
 * by hand, so a mistake shared by syncSign and syncCanonical would still show.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include "domain/common/base64.h"
#include "domain/common/sha256.h"
#include "domain/sync/sync_transport.h"

namespace voma {
namespace {

// A literal, so the empty-body case does not lean on sha256Hex as the one after it does.
const char* kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(SyncCanonical, SixLinesWithTheQueryTheUpperCaseMethodAndTheEmptyBodyDigest) {
  // The order of the lines is not that of the arguments: the time is passed last but stands
  // second, and the body is passed first but ends the text as its digest, with no newline after
  // it.
  EXPECT_EQ(syncCanonical("", "get", "00ff", "/v1/books/b1/ops?after=5&limit=128", "1700000000"),
            std::string("voma-sync/1\n1700000000\n00ff\nGET\n/v1/books/b1/ops?after=5&limit=128\n") + kEmptyDigest);
  EXPECT_EQ(syncCanonical("{}", "POST", "n", "/v1/books", "1"),
            "voma-sync/1\n1\nn\nPOST\n/v1/books\n" + sha256Hex("{}"));
}

TEST(SyncSign, VerifiesWithThePublicKeyOfTheSeedOverTheCanonicalText) {
  Bytes seed(32);
  // Gives 1, 8, 15 and so on up to 218, all different and within a byte, so swapped or repeated
  // seed bytes would change the key.
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<unsigned char>(i * 7 + 1);
  const std::string signature = syncSign("body", seed, "put", "abcd", "/v1/x?y=1", "42");
  const std::optional<std::string> raw = base64Decode(signature);
  ASSERT_TRUE(raw);
  // Must hold before verify runs: crypto_sign_verify_detached takes no signature length and reads
  // 64 bytes from the pointer.
  ASSERT_EQ(raw->size(), 64u);

  // The public key derived independently of the code under test.
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(publicKey, secretKey, seed.data());
  EXPECT_EQ(Bytes(publicKey, publicKey + 32), syncSignPublicKey(seed));
  const std::string canonical = std::string("voma-sync/1\n42\nabcd\nPUT\n/v1/x?y=1\n") + sha256Hex("body");
  const auto verify = [&](const std::string& text) {
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(raw->data()),
                                       reinterpret_cast<const unsigned char*>(text.data()), text.size(), publicKey) == 0;
  };
  EXPECT_TRUE(verify(canonical));
  // Only the time differs, 43 for 42, which shows that the signature covers it.
  EXPECT_FALSE(verify(std::string("voma-sync/1\n43\nabcd\nPUT\n/v1/x?y=1\n") + sha256Hex("body")));
}

TEST(SyncValidId, WireIdentifiersOnly) {
  // 64 characters is the longest id accepted. The dot is refused anywhere, which also rules out
  // "..".
  const struct {
    std::string id;
    bool valid;
  } cases[] = {
      {"d0123456789abcdef", true}, {"acl-d0123456789abcdef", true}, {"A_b-9", true},
      {std::string(64, 'a'), true}, {"", false}, {std::string(65, 'a'), false},
      {"a b", false}, {"a/b", false}, {"a.b", false}, {"..", false}, {"ä", false},
  };
  for (const auto& c : cases) EXPECT_EQ(validSyncId(c.id), c.valid) << c.id;
}

TEST(SyncHttpError, WordOfAFailedReply) {
  // Only a JSON object whose error is a string gives that string, even an empty one. Other bodies
  // come back whole, and an empty body gives http_ and the status.
  const struct {
    int status;
    std::string text;
    std::string word;
  } cases[] = {
      {403, R"({"error":"forbidden"})", "forbidden"},
      {400, R"({"error":""})", ""},
      {400, "the server is unwell", "the server is unwell"},
      {503, "", "http_503"},
      {500, R"({"error":7})", R"({"error":7})"},
      {500, R"(["error"])", R"(["error"])"},
      {502, "{not json", "{not json"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(syncHttpError(SyncReply{c.status, c.text, {}, {}}), c.word) << c.status << " " << c.text;
  }
}

TEST(CloudEndpointAllowed, HttpsWithAHostAndNoUserInformation) {
  const struct {
    const char* address;
    bool allowed;
  } cases[] = {
      {"https://sync.example.org", true}, {"https://127.0.0.1:8443", true}, {"https://[::1]:9000", true},
      {"http://sync.example.org", false}, {"ftp://sync.example.org", false}, {"https://", false},
      {"https://user:pw@sync.example.org", false}, {"https://user@sync.example.org", false},
      {"not a url", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(cloudEndpointAllowed(c.address), c.allowed) << c.address;
}

// The explicit length is needed: without it the string would end at the leading zero byte.
TEST(SyncHex, LowerCaseTwoDigitsAByte) { EXPECT_EQ(syncHex(std::string("\x00\x0f\xa0\xff", 4)), "000fa0ff"); }

}  // namespace
}  // namespace voma
