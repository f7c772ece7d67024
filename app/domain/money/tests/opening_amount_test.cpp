/*
 * Checks how typed text becomes an opening amount in minor units, one table row per input. Each
 * row runs through the same reader and compares both the units and the fault. Refused rows expect
 * 0 units together with a reason, so a caller has to look at the fault to tell them from a genuine
 * zero.
 */
#include <gtest/gtest.h>

#include "domain/money/opening_amount.h"

namespace voma {
namespace {

using Fault = TypedNumberFault;

// The comma is read by context: in "12,000" it groups thousands, giving 12000 BTC or 1200000000000
// units, while in "1,5" it is the decimal mark. Trailing zeros do not count as extra decimals, so
// "1.500" is 150 but "0.125" is refused. Blank text is a plain zero without a fault.
TEST(OpeningAmount, ReadsTypedTextIntoMinorUnitsOrSaysWhyNot) {
  const struct {
    const char* text;
    const char* currency;
    std::int64_t units;
    std::optional<Fault> fault;
  } cases[] = {
      {"1,234.56", "CNY", 123456, std::nullopt},
      {"  -50 ", "CNY", -5000, std::nullopt},
      {"+7", "CNY", 700, std::nullopt},
      {".5", "CNY", 50, std::nullopt},
      {"7.", "CNY", 700, std::nullopt},
      {"1,5", "CNY", 150, std::nullopt},
      {"0,25", "CNY", 25, std::nullopt},
      {"12,000", "BTC", 1200000000000, std::nullopt},
      {"0.12345678", "BTC", 12345678, std::nullopt},
      {"1.500", "CNY", 150, std::nullopt},
      {"9999999999.99", "CNY", 999999999999, std::nullopt},
      {"-9999999999.99", "CNY", -999999999999, std::nullopt},
      {"9999999.99999999", "ETH", 999999999999999, std::nullopt},
      {"", "CNY", 0, std::nullopt},
      {"   ", "CNY", 0, std::nullopt},
      // What used to be stored as another number is refused with its reason.
      {"1e999", "CNY", 0, Fault::unreadable},
      {"5/0", "CNY", 0, Fault::unreadable},
      {"-", "CNY", 0, Fault::unreadable},
      {".", "CNY", 0, Fault::unreadable},
      {"1.2.3", "CNY", 0, Fault::unreadable},
      {"1-2", "CNY", 0, Fault::unreadable},
      {"--5", "CNY", 0, Fault::unreadable},
      {"1,2,3", "CNY", 0, Fault::unreadable},
      {"1 000", "CNY", 0, Fault::unreadable},
      {"0.125", "CNY", 0, Fault::tooManyDecimals},
      {"1.000000005", "BTC", 0, Fault::tooManyDecimals},
      {"10000000000", "CNY", 0, Fault::tooLarge},
      {"-99999999999999", "CNY", 0, Fault::tooLarge},
      {"10000000", "ETH", 0, Fault::tooLarge},
      {"100000000000000000000000000000000", "USD", 0, Fault::tooLarge},
  };
  for (const auto& row : cases) {
    const OpeningAmount read = readOpeningAmount(row.text, row.currency);
    EXPECT_EQ(read.units, row.units) << row.text << " " << row.currency;
    EXPECT_EQ(read.fault, row.fault) << row.text << " " << row.currency;
  }
}

}  // namespace
}  // namespace voma
