/*
 * Checks the formula parser alone, then evalAmountUnits, which turns its double into minor units,
 * and last the helpers that tell plain texts from formulas. The parser cases fix how much of a
 * malformed text still counts; the unit cases fix rounding, clamping and the decimals a currency
 * implies. Oversized inputs run through both layers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "domain/amounts/amount_expr.h"

namespace voma {
namespace {

struct ParseCase {
  const char* text;
  double value;
};

// Reading keeps the value reached before the first character that does not fit: "1 + 2" is 1 and
// "2(3)" is 2. A leading sign counts, but "(-12)" is 0. Dividing by zero gives 0 for that product
// only, so "5/0+2" is 2.
TEST(AmountExprParserTest, ReadsTheGrammarAndStopsQuietly) {
  const ParseCase cases[] = {
      {"12+3*2", 18}, {"(1+2)*3", 9}, {"(1+2", 3},    {"()", 0},     {".", 0},     {"5.", 5},
      {".5", 0.5},    {"-5", -5},     {"12+", 12},    {"5--3", 5},   {"3*(+5)", 3}, {"2(3)", 2},
      {"1 + 2", 1},   {"5/0", 0},     {"5/0*3", 0},   {"5/0+2", 2},  {"", 0},      {"+5", 5},
      {"*5", 0},      {"10-2-3", 5},  {"8/2/2", 2},   {"1.2.3", 1.2}, {"(-12)", 0}, {"2*(3+4)*2", 28},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(AmountExprParser(c.text).parse(), c.value) << c.text;
  }
}

// Nesting of exactly kMaxDepth must still be read, while 200,000 open parentheses must return 0
// rather than exhaust the call stack. The "1*(" chain nests through products as well, and only a
// finite result is required there.
TEST(AmountExprParserTest, DeepNestingEndsInTheLimitInsteadOfTheStack) {
  const int depth = AmountExprParser::kMaxDepth;
  const std::string within = std::string(depth, '(') + "7" + std::string(depth, ')');
  EXPECT_DOUBLE_EQ(AmountExprParser(within).parse(), 7);
  const std::string beyond = std::string(200'000, '(') + "7";
  EXPECT_DOUBLE_EQ(AmountExprParser(beyond).parse(), 0);
  std::string chain;
  for (int i = 0; i < 20'000; ++i) chain += "1*(";
  EXPECT_TRUE(std::isfinite(AmountExprParser(chain).parse()));
}

struct EvalCase {
  const char* text;
  std::int64_t twoDecimals;
  std::int64_t eightDecimals;
};

// Rounding sees the binary product, not the decimal text: 1.005 * 100 falls just below 100.5 and
// gives 100, while 0.015 * 100 gives 1.5 and rounds to 2. Negative results become 0, and large
// ones stop at the ceiling.
TEST(EvalAmountUnitsTest, RoundsOnTheDoubleProductAndClamps) {
  const EvalCase cases[] = {
      {"10/3", 333, 333333333},
      {"5-10", 0, 0},
      {"9999999999*9999999999", 999999999999, 999999999999999},
      {"0.015", 2, 1500000},
      {"12.345", 1235, 1234500000},
      {"1.005", 100, 100500000},
      {"", 0, 0},
      {"-5", 0, 0},
      {"9999999999.99", 999999999999, 999999999999999},
      {"0.000000005", 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(evalAmountUnits(c.text, 2), c.twoDecimals) << c.text;
    EXPECT_EQ(evalAmountUnits(c.text, 8), c.eightDecimals) << c.text;
  }
}

// Codes match in either case, and no currency means 2 decimals.
TEST(EvalAmountUnitsTest, TakesTheDecimalsOfTheCurrency) {
  EXPECT_EQ(evalAmountUnits("10/3", std::nullopt), 333);
  EXPECT_EQ(evalAmountUnits("10/3", "btc"), 333333333);
  EXPECT_EQ(evalAmountUnits("10/3", "ETH"), 333333333);
  EXPECT_EQ(evalAmountUnits("10/3", "USDT"), 333);  // a crypto currency with 2 decimals
  EXPECT_EQ(evalAmountUnits("99999999", "BTC"), 999999999999999);
}

// Overflow and mere size differ: 10,000 nines exceed a double and give 0, but 1 followed by 300
// zeros is finite and gives the ceiling. The product of 41 factors overflows during evaluation, so
// only the bounds are asserted.
TEST(EvalAmountUnitsTest, HugeNumbersStayWithinTheLimits) {
  const std::string manyDigits(10'000, '9');
  EXPECT_EQ(evalAmountUnits(manyDigits, 2), 0);  // not a finite number: nothing readable
  EXPECT_EQ(evalAmountUnits("0." + std::string(10'000, '0') + "1", 2), 0);
  EXPECT_EQ(evalAmountUnits("1" + std::string(300, '0'), 2), 999999999999);
  std::string product = "9999999999";
  for (int i = 0; i < 40; ++i) product += "*9999999999";
  const auto units = evalAmountUnits(product, 8);
  EXPECT_GE(units, 0);
  EXPECT_LE(units, 999999999999999);
}

// An empty text is plain, and one parenthesis already makes a formula. With 2 decimals a formula's
// terms may hold 6 fraction digits; with 8 the limit stays 8.
TEST(AmountExprTest, PlainTextsAndFractionLimits) {
  EXPECT_TRUE(isPlainAmountExpr("123.45"));
  EXPECT_TRUE(isPlainAmountExpr(""));
  EXPECT_FALSE(isPlainAmountExpr("(5"));
  EXPECT_EQ(amountTermFracLimit(2, "12.3"), 2);
  EXPECT_EQ(amountTermFracLimit(8, "12.3"), 8);
  EXPECT_EQ(amountTermFracLimit(2, "1+2"), 6);
  EXPECT_EQ(amountTermFracLimit(8, "(2"), 8);
}

}  // namespace
}  // namespace voma
