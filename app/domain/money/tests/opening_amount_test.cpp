#include <gtest/gtest.h>

#include "domain/money/opening_amount.h"

namespace voma {
namespace {

TEST(OpeningAmount, ReadsTypedTextIntoMinorUnits) {
  const struct {
    const char* text;
    const char* currency;
    std::int64_t units;
  } cases[] = {
      {"1,234.56", "CNY", 123456},
      {"  -50 ", "CNY", -5000},
      {"0.125", "CNY", 13},  // halves away from zero
      {"-0.125", "CNY", -13},
      {"0.1249", "CNY", 12},
      {".5", "CNY", 50},
      {"7.", "CNY", 700},
      {"", "CNY", 0},
      {"-", "CNY", 0},
      {".", "CNY", 0},
      {"1.2.3", "CNY", 0},
      {"1-2", "CNY", 0},
      {"99999999999999", "CNY", 999999999999},
      {"-99999999999999", "CNY", -999999999999},
      {"9999999999.99", "CNY", 999999999999},
      {"0.12345678", "BTC", 12345678},
      {"1.000000005", "BTC", 100000001},
      {"12,000", "BTC", 1200000000000},
      {"99999999", "ETH", 999999999999999},
      {"100000000000000000000000000000000", "USD", 999999999999},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(openingUnits(row.text, row.currency), row.units) << row.text << " " << row.currency;
  }
}

}  // namespace
}  // namespace voma
