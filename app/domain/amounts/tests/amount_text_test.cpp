/*
 * Compares the written forms of amounts in minor units, first with explicit decimals and then with
 * those of a currency. The last test covers text already typed, where grouping and display
 * operators are applied without evaluating it, and ends with AmountInput, which shows formula and
 * value together.
 */
#include <gtest/gtest.h>

#include "domain/amounts/amount_input.h"
#include "domain/amounts/amount_text.h"

namespace voma {
namespace {

struct FormCase {
  std::int64_t units;
  int decimals;
  const char* compact;
  const char* raw;
  const char* formatted;
};

// Compact drops all trailing zeros, raw keeps at least two fraction digits, and formatted adds
// grouping to raw: 150000000 at 8 decimals is "1.5", "1.50" and "1.50". Negative units print as
// zero.
TEST(AmountTextTest, CompactRawAndFormattedForms) {
  const FormCase cases[] = {
      {1200, 2, "12", "12.00", "12.00"},
      {1250, 2, "12.5", "12.50", "12.50"},
      {5, 2, "0.05", "0.05", "0.05"},
      {0, 2, "0", "0.00", "0.00"},
      {123456789, 2, "1234567.89", "1234567.89", "1,234,567.89"},
      {150000000, 8, "1.5", "1.50", "1.50"},
      {100000000, 8, "1", "1.00", "1.00"},
      {123450000, 8, "1.2345", "1.2345", "1.2345"},
      {5, 8, "0.00000005", "0.00000005", "0.00000005"},
      {999999999999999, 8, "9999999.99999999", "9999999.99999999", "9,999,999.99999999"},
      {-5, 2, "0", "0.00", "0.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compactAmountUnits(c.units, c.decimals), c.compact) << c.units;
    EXPECT_EQ(rawAmountUnits(c.units, c.decimals), c.raw) << c.units;
    EXPECT_EQ(formatComposeAmount(c.units, c.decimals), c.formatted) << c.units;
  }
}

// JPY is written with 2 decimals here, like an amount without a currency.
TEST(AmountTextTest, FormsInACurrencysDecimals) {
  EXPECT_EQ(compactAmountUnits(123450000, "eth"), "1.2345");
  EXPECT_EQ(rawAmountUnits(150000000, "BTC"), "1.50");
  EXPECT_EQ(formatComposeAmount(123456789, std::nullopt), "1,234,567.89");
  EXPECT_EQ(formatComposeAmount(123456789, "JPY"), "1,234,567.89");
}

// Only integer digits are grouped, so "1234.5678" becomes "1,234.5678", and a trailing point
// survives. A plain number has no formula display and gives "".
TEST(AmountTextTest, GroupingAndTheDisplayFormOfFormulas) {
  EXPECT_EQ(groupAmountText("1234567.891+1000"), "1,234,567.891+1,000");
  EXPECT_EQ(amountFormulaDisplay("1234567.891+1000"), "1,234,567.891+1,000");
  EXPECT_EQ(groupAmountText("12345-6*7/(1+2)"), "12,345-6*7/(1+2)");
  EXPECT_EQ(amountFormulaDisplay("12345-6*7/(1+2)"), "12,345\u22126\u00D77\u00F7(1+2)");
  EXPECT_EQ(groupAmountText("123"), "123");
  EXPECT_EQ(amountFormulaDisplay("123"), "");
  EXPECT_EQ(groupAmountText("1234.5678"), "1,234.5678");
  EXPECT_EQ(groupAmountText("1000."), "1,000.");

  const AmountInput input{"12345*2", std::nullopt, false};
  EXPECT_TRUE(input.hasFormula());
  EXPECT_EQ(input.formula(), "12,345\u00D72");
  EXPECT_EQ(input.text(), "24,690.00");
}

}  // namespace
}  // namespace voma
