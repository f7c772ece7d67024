/*
 * Checks lowerText on pure ASCII, where only A to Z may change, and on texts with other letters or
 * a broken byte.
 */
#include <gtest/gtest.h>

#include <string>

#include "domain/common/text_fold.h"

namespace voma {
namespace {

TEST(TextFold, AsciiLowersOnlyCapitals) {
  std::string all;
  std::string expected;
  // Stops before 0x80, since one higher byte would send the whole text down the Unicode path.
  for (int code = 1; code < 0x80; ++code) {
    const char c = static_cast<char>(code);
    all += c;
    expected += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
  }
  EXPECT_EQ(lowerText(all), expected);
}

TEST(TextFold, OtherTextFollowsUnicodeRules) {
  EXPECT_EQ(lowerText("ÀÉ KAFFEE"), "àé kaffee");
  EXPECT_EQ(lowerText("КОФЕ Tea"), "кофе tea");
  EXPECT_EQ(lowerText("ΣΟΦΙΑ"), "σοφια");
  EXPECT_EQ(lowerText("ab\xFF"), "ab\xEF\xBF\xBD");  // a broken byte becomes U+FFFD
}

}  // namespace
}  // namespace voma
