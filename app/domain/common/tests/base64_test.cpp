#include <gtest/gtest.h>

#include <random>

#include "domain/common/base64.h"

namespace voma {
namespace {

const char* const kRefused[] = {"YWI", "YWI=\n", " YWI=", "YW I=", "YWJ=", "YWI==", "YW==", "YWI-",
                                "YW_=", "Y===", "=",    "====",  "YW=I", "Y=I=", "YQ=a"};

TEST(Base64, RoundTripAndStrictDecoding) {
  const std::string bytes("\x00\xff\x10 key", 7);
  EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes);
  EXPECT_EQ(base64Encode("ab"), "YWI=");
  EXPECT_EQ(base64Decode(""), "");
  for (const char* bad : kRefused) EXPECT_FALSE(base64Decode(bad)) << bad;
}

// The table decoder must accept and refuse exactly what the strict decoder does.
void expectSameDecoding(std::string_view text) {
  std::string bytes = "left over";
  const bool decoded = base64DecodePublic(text, bytes);
  const auto expected = base64Decode(text);
  ASSERT_EQ(decoded, expected.has_value()) << text;
  if (decoded) {
    EXPECT_EQ(bytes, *expected) << text;
  }
}

TEST(Base64Public, DecodesAndRefusesLikeTheStrictDecoder) {
  for (const char* bad : kRefused) expectSameDecoding(bad);
  for (std::size_t size = 0; size < 40; ++size) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>(i * 37 + 11));
    expectSameDecoding(base64Encode(bytes));
  }
  // Short texts drawn from the alphabet, padding and a few strangers: every
  // placement of "=" and every stray low bit gets its turn.
  const std::string pool = "AQgw+/=Z9a\n-_ ";
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string text(4 * (1 + random() % 3) + (random() % 8 == 0 ? 1 : 0), 'A');
    for (char& c : text) c = pool[random() % pool.size()];
    expectSameDecoding(text);
  }
}

TEST(Base64Public, EncodesAsTheStrictEncoder) {
  std::mt19937 random(11);
  for (std::size_t size = 0; size < 70; ++size) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    EXPECT_EQ(base64EncodePublic(bytes), base64Encode(bytes)) << size;
  }
}

}  // namespace
}  // namespace voma
