#include <gtest/gtest.h>

#include "domain/common/base64.h"

namespace voma {
namespace {

TEST(Base64, RoundTripAndStrictDecoding) {
  const std::string bytes("\x00\xff\x10 key", 7);
  EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes);
  EXPECT_EQ(base64Encode("ab"), "YWI=");
  EXPECT_EQ(base64Decode(""), "");
  for (const char* bad : {"YWI", "YWI=\n", " YWI=", "YW I=", "YWJ=", "YWI==", "YW==", "YWI-", "YW_=", "Y===", "="}) {
    EXPECT_FALSE(base64Decode(bad)) << bad;
  }
}

}  // namespace
}  // namespace voma
