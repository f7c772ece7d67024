// Id shapes: device ids, id numbers, local ids and the book-id character draw.
#include <gtest/gtest.h>

#include <deque>

#include "state/identifiers.h"

namespace voma {
namespace {

// A device id is a lowercase d and at least eight hex digits in either case: d0123ABCD has exactly
// eight and passes, d0123456 has seven and fails.
TEST(Identifiers, DeviceIds) {
  const std::pair<const char*, bool> cases[] = {
      {"d0123456789abcdef", true}, {"d0123ABCD", true}, {"d0123456", false},
      {"p-me", false},             {"D01234567", false}, {"d0123456g", false}, {"", false},
  };
  for (const auto& [id, expected] : cases) EXPECT_EQ(isDeviceId(id), expected) << id;
}

TEST(Identifiers, NumberOfAnId) {
  // The number is the second dash-separated field, read whole: outer spaces, a plus sign and a 0x
  // prefix are accepted, but a trailing letter or a value beyond 64 bits gives nothing.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"tx-250-d0123456789abcdef", 250},
      {"m-7-dabcdef01", 7},
      {"tx-+12", 12},
      {"tx- 12 ", 12},
      {"x-0x1f", 31},
      {"x--5", std::nullopt},  // the second field is empty
      {"p-me", std::nullopt},
      {"book-a1b2c-d0123456789abcdef", std::nullopt},
      {"plain", std::nullopt},
      {"tx-", std::nullopt},
      {"tx-12a", std::nullopt},
      {"tx-99999999999999999999", std::nullopt},
  };
  for (const auto& [id, expected] : cases) EXPECT_EQ(idNumber(id), expected) << id;
}

TEST(Identifiers, IntegerLiterals) {
  EXPECT_EQ(parseIntegerLiteral("-0x10"), -16);
  EXPECT_EQ(parseIntegerLiteral("12345"), 12345);
  // This magnitude fits only with its minus sign, so reading the digits as a positive int64 and
  // negating afterwards would fail here.
  EXPECT_EQ(parseIntegerLiteral("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(parseIntegerLiteral("9223372036854775808"), std::nullopt);
  EXPECT_EQ(parseIntegerLiteral("0x"), std::nullopt);
  EXPECT_EQ(parseIntegerLiteral("+-1"), std::nullopt);
  EXPECT_EQ(parseIntegerLiteral("0xg12"), std::nullopt);
}

TEST(Identifiers, LocalIdsCarryOnlyARealDeviceId) {
  EXPECT_EQ(localId("tx", 105, "p-me"), "tx-105");
  EXPECT_EQ(localId("tx", 106, "d0123456789abcdef"), "tx-106-d0123456789abcdef");
  EXPECT_EQ(localId("rec", 7, "d01234567"), "rec-7-d01234567");
  EXPECT_EQ(localId("rec", 7, "d0123456"), "rec-7");
}

// Replays fixed bytes; the draw must take exactly what it needs.
struct ByteScript {
  std::deque<std::uint8_t> bytes;
  // Taking from an empty deque is undefined, so a script must hold at least as many bytes as the
  // draw asks for.
  std::uint8_t operator()() {
    const std::uint8_t byte = bytes.front();
    bytes.pop_front();
    return byte;
  }
};

// 252 is 7 * 36; passing the four values from there up through the modulus would make a to d more
// likely.
TEST(Identifiers, BookIdDrawRejectsBiasedBytesAndIntegerLiterals) {
  // 252..255 are skipped; 0 -> 'a', 35 -> '9', 36 -> 'a', 251 -> 251 % 36 = 35 -> '9'.
  ByteScript script{{252, 253, 254, 255, 0, 35, 36, 251, 1}};
  // std::ref makes the draw consume this script and not a copy, so the emptiness check sees what
  // was taken.
  EXPECT_EQ(drawBookIdCharacters(std::ref(script)), "a9a9b");
  EXPECT_TRUE(script.bytes.empty());

  // "12345" and "0x1f0" read as integers and are drawn again; "0xg12" does not.
  const auto digit = [](char c) { return static_cast<std::uint8_t>(26 + (c - '0')); };
  // Both helpers invert the draw's mapping, 0 to 25 for letters and 26 to 35 for digits: '5'
  // becomes 31, 'x' becomes 23.
  const auto letter = [](char c) { return static_cast<std::uint8_t>(c - 'a'); };
  // Each row is one attempt of five bytes; a rejected attempt is discarded whole.
  ByteScript retries{{digit('1'), digit('2'), digit('3'), digit('4'), digit('5'),
                      digit('0'), letter('x'), digit('1'), letter('f'), digit('0'),
                      digit('0'), letter('x'), letter('g'), digit('1'), digit('2')}};
  EXPECT_EQ(drawBookIdCharacters(std::ref(retries)), "0xg12");
  EXPECT_TRUE(retries.bytes.empty());
}

}  // namespace
}  // namespace voma
