#include <gtest/gtest.h>

#include "domain/common/white_space.h"

namespace voma {
namespace {

TEST(WhiteSpace, TrimsAsciiAndUnicodeSpacesOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {" \t\r\n a b \v\f", "a b"},
      {"\u3000\u00a0x\u2028\ufeff", "x"},
      {"\u00a0", ""},
      {"", ""},
      {"é", "é"},              // C3 A9: a letter, not a space
      {"\u4e2d\u6587 ", "\u4e2d\u6587"},
      {"\u3001", "\u3001"},    // ideographic comma stays
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(trimWhiteSpace(in), out) << in;
  EXPECT_TRUE(containsWhiteSpace("a\u2009b"));
  EXPECT_FALSE(containsWhiteSpace("a\u4e2db"));
}

}  // namespace
}  // namespace voma
