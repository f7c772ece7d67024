/*
 * Feeds pasted texts to normalizeAmountPaste at 2 and 8 decimals and to prepareRatePaste, since
 * one text can mean different things to each. The first table compares all three side by side; the
 * next tests cover clean-up, formula limits and a rate's own digit count. fitAmountExpr, which
 * shortens an amount already accepted, comes last.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "domain/amounts/amount_paste.h"

namespace voma {
namespace {

// An empty cell of the table repeats the 2-decimal result; nullptr is no result.
constexpr const char* kSame = "<same>";

// Only the 2-decimal result must be given; the other two cells default to kSame and are resolved
// by expected().
struct PasteCase {
  std::string pasted;
  const char* twoDecimals;
  const char* eightDecimals = kSame;
  const char* rate = kSame;
};

std::optional<std::string> expected(const char* cell, const char* twoDecimals) {
  // Compares addresses, not characters, so a cell repeats the 2-decimal result only when it holds
  // kSame itself. nullptr remains a separate answer: no result.
  if (cell == kSame) cell = twoDecimals;
  return cell ? std::optional<std::string>(cell) : std::nullopt;
}

// A comma before exactly three digits groups, so "1,234" is 1234, while "1,2345" and "1,23" take
// it as the decimal mark; a lone point is decimal, so "1.234" is cut to "1.23". Extra digits are
// cut, not rounded: "0.123456789" gives the rate "0.123456". "1234567890" fails only at 8
// decimals, where 7 integer digits are the limit. A rate paste may keep its formula as pasted, as
// in "1 234+5".
TEST(AmountPasteTest, ReadsTheConventionsOfThreeLanguages) {
  const PasteCase cases[] = {
      {"1,234.56", "1234.56"},
      {"1.234,56", "1234.56"},
      {"1 234,56", "1234.56"},
      {"1,234", "1234"},
      {"1.234", "1.23", "1.234", "1.234"},
      {"1,23", "1.23"},
      {"1,2345", "1.23", "1.2345", "1.2345"},
      {",5", "0.5"},
      {"5.", nullptr},
      {"1.234.567", nullptr},
      {"1,234,567", "1234567"},
      {"1.234.567,89", "1234567.89"},
      {"12,34,567", nullptr},
      {"1'234.50", "1234.50"},
      {"12 3456", nullptr},
      {"(12)", "12"},
      {"-12", "12"},
      {"(-12)", "(-12)"},
      {"-(3+4)", nullptr, nullptr, "-(3+4)"},
      {"\uFF11\uFF12\uFF13\uFF0E\uFF14\uFF15", "123.45"},
      {"\u00A51,234.00", "1234.00"},
      {"12 USD", "12"},
      {"USD12", "12"},
      {"12\u7F8E\u5143", "12"},
      {"12\u5143", "12"},
      {"12 USDT", nullptr},
      {"007", "7"},
      {"1234567890", "1234567890", nullptr, "1234567890"},
      {"12345678901", nullptr},
      {"0.123456789", "0.12", "0.12345678", "0.123456"},
      {"12 + 3", "12+3"},
      {"1 234+5", "1234+5", kSame, "1 234+5"},
      {"\uFF08\uFF11\uFF0B\uFF12\uFF09\u00D7\uFF13", "(1+2)*3"},
      {"((((((5))))))", "((5))"},
      {"12abc", nullptr},
      {"", nullptr},
      {"   ", nullptr},
      {"\u3000\u00A0", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalizeAmountPaste(c.pasted, 2), expected(c.twoDecimals, nullptr)) << c.pasted;
    EXPECT_EQ(normalizeAmountPaste(c.pasted, 8), expected(c.eightDecimals, c.twoDecimals)) << c.pasted;
    EXPECT_EQ(prepareRatePaste(c.pasted), expected(c.rate, c.twoDecimals)) << c.pasted;
  }
}

// Currency signs, names and codes are dropped only when they match as a whole: "5 eth" is 5, but
// "5ETHX" is refused. One leading plus is dropped; two minus signs are not accepted.
TEST(AmountPasteTest, CleansSignsNamesCodesAndSpaces) {
  const struct {
    const char* pasted;
    const char* result;  // nullptr for none
  } cases[] = {
      {"\u20AC 1.234,50", "1234.50"},
      {"1\u202F234,50 \u20BD", "1234.50"},
      {"\u4EBA\u6C11\u5E01 88", "88"},
      {"rmb 5", "5"},
      {"5 eth", "5"},
      {"5ETHX", nullptr},
      {"1\u2019234", "1234"},
      {"\uFF15\uFF10\u5757", "50"},
      {"+7", "7"},
      {"--7", nullptr},
      {"(1)+(2)", "(1)+(2)"},
      {"1 234 567,89", "1234567.89"},
      {"1 2345", nullptr},
      {"1,,234", nullptr},
      {"*5", nullptr},
      {".5+1", "0.5+1"},
      {"1.234.5+1", nullptr},
      {"()", nullptr},
      {"\u0661\u0662", nullptr},  // Arabic-Indic digits are not read
  };
  for (const auto& c : cases) {
    const auto expect = c.result ? std::optional<std::string>(c.result) : std::nullopt;
    EXPECT_EQ(normalizeAmountPaste(c.pasted, 2), expect) << c.pasted;
  }
}

// The text is judged as a formula before cutting, so its terms keep 6 fraction digits at 2
// decimals. The second argument of prepareRatePaste sets the fraction digits, and with 8 an
// integer part of 8 digits is too long.
TEST(AmountPasteTest, FormulaTermsTakeTheFormulaFractionLimit) {
  EXPECT_EQ(normalizeAmountPaste("1.23456789+1", 2), "1.234567+1");
  EXPECT_EQ(normalizeAmountPaste("1.23456789+1", 8), "1.23456789+1");
  EXPECT_EQ(normalizeAmountPaste("12345678+1", 8), std::nullopt);
  EXPECT_EQ(prepareRatePaste("7.123456789", 8), "7.12345678");
  EXPECT_EQ(prepareRatePaste("12345678", 8), std::nullopt);
}

// Formula terms stay whole because cutting them could change the result. More decimals never pad a
// text: "1.99" at 8 stays "1.99".
TEST(FitAmountExprTest, CutsPlainAmountsOnly) {
  EXPECT_EQ(fitAmountExpr("1.23456789", 2), "1.23");
  EXPECT_EQ(fitAmountExpr("1.2", 2), "1.2");
  EXPECT_EQ(fitAmountExpr("1.23456+1", 2), "1.23456+1");
  EXPECT_EQ(fitAmountExpr("1.99", 8), "1.99");
  EXPECT_EQ(fitAmountExpr("", 2), "");
}

}  // namespace
}  // namespace voma
