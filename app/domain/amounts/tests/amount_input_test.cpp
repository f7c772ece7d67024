/*
 * Drives AmountInput through single keys and compares the text, the return value and the fresh
 * flag after each one. Two tables hold the editing rules; further tests type several keys into one
 * input to reach the digit limits. The last tests cover equals(), which sets fresh and so changes
 * what the next key does, and amountKeyFromTyped, which maps typed characters to key names.
 */
#include <gtest/gtest.h>

#include <string>

#include "domain/amounts/amount_input.h"

namespace voma {
namespace {

// One key applied to one starting state; `changed` is the expected return value of pushKey, and
// `after` equals `before` when the key is refused.
struct KeyCase {
  const char* before;
  bool fresh;
  const char* key;
  const char* after;
  bool changed;
};

// Builds a new input for each case, so no case depends on an earlier one. A null currency stands
// for no currency, which means the 2-decimal limits.
void expectKeys(const KeyCase* cases, std::size_t count, const char* currency) {
  for (std::size_t i = 0; i < count; ++i) {
    const KeyCase& c = cases[i];
    AmountInput input{c.before, currency ? std::optional<std::string>(currency) : std::nullopt, c.fresh};
    EXPECT_EQ(input.pushKey(c.key), c.changed) << '"' << c.before << "\" + " << c.key;
    EXPECT_EQ(input.expr, c.after) << '"' << c.before << "\" + " << c.key;
    // A refused key leaves fresh alone; an accepted one clears it.
    EXPECT_EQ(input.fresh, c.changed ? false : c.fresh) << '"' << c.before << "\" + " << c.key;
  }
}

// The "paren" key closes an open group that has content, and otherwise opens one, adding "*" after
// a number: "(12." becomes "(12)", but "12." becomes "12.*(". A second operator replaces the
// first, as "12+" with "*" gives "12*". With fresh set, a digit replaces "12.5", but extends the
// formula "12+3" to "12+35"; an operator or "back" continues from the old text.
TEST(AmountInputTest, AppliesKeysAsTheTableSays) {
  const KeyCase cases[] = {
      {"", false, "0", "0", true},
      {"0", false, "5", "5", true},
      {"1+0", false, "5", "1+5", true},
      {"", false, ".", "0.", true},
      {"", false, "+", "", false},
      {"12+", false, "*", "12*", true},
      {"12.", false, "+", "12+", true},
      {"12", false, "paren", "12*(", true},
      {"12.", false, "paren", "12.*(", true},
      {"(12.", false, "paren", "(12)", true},
      {"(1+2)", false, "paren", "(1+2)*(", true},
      {"(", false, "paren", "((", true},
      {"(", false, "-", "(", false},
      {"12.34", false, "5", "12.34", false},
      {"12.34+1.12345", false, "6", "12.34+1.123456", true},
      {"12.34+1.123456", false, "7", "12.34+1.123456", false},
      {"(12)", false, "3", "(12)", false},
      {"12.5", true, "5", "5", true},
      {"12.5", true, ".", "0.", true},
      {"12.5", true, "+", "12.5+", true},
      {"12.5", true, "back", "12.", true},
      {"12+3", true, "5", "12+35", true},
      {"", false, "\u00D7", "", false},
      {"", false, "\uFF08", "(", true},
  };
  expectKeys(cases, std::size(cases), nullptr);
}

// A point after an operator or "(" brings its own zero, giving "1+0." and "(0.". Typographic
// operators are stored as their ASCII forms. A key must be one known name, so "12" is refused
// although both characters are digits.
TEST(AmountInputTest, MoreKeyRules) {
  const KeyCase cases[] = {
      {"", false, "back", "", false},
      {"(1)", false, ".", "(1)", false},
      {"1.5", false, ".", "1.5", false},
      {"1+", false, ".", "1+0.", true},
      {"(", false, ".", "(0.", true},
      {"", false, "paren", "(", true},
      {"1+", false, "paren", "1+(", true},
      {"12", false, "\u2212", "12-", true},
      {"12", false, "\u00F7", "12/", true},
      {"12", false, "\uFF0A", "12*", true},
      {"12", false, "a", "12", false},
      {"12", false, "12", "12", false},
      {"12", false, "", "12", false},
      {"5", true, "back", "", true},
  };
  expectKeys(cases, std::size(cases), nullptr);
}

// With 2 decimals a term takes 10 integer digits. "000123456789" holds 9 after its zeros, so one
// more fits and the next does not. BTC takes 7.
TEST(AmountInputTest, IntegerDigitLimitsIgnoreLeadingZeros) {
  AmountInput twoDecimals{"1234567890", std::nullopt, false};
  EXPECT_FALSE(twoDecimals.pushKey("1"));
  EXPECT_TRUE(twoDecimals.pushKey("+"));
  EXPECT_TRUE(twoDecimals.pushKey("9"));  // every term has its own limit

  AmountInput zeros{"000123456789", std::nullopt, false};
  EXPECT_TRUE(zeros.pushKey("1"));
  EXPECT_FALSE(zeros.pushKey("1"));

  AmountInput btc{"1234567", "BTC", false};
  EXPECT_FALSE(btc.pushKey("8"));
  AmountInput btcShort{"123456", "BTC", false};
  EXPECT_TRUE(btcShort.pushKey("7"));
}

// BTC allows 8 fraction digits in plain texts and formulas alike, so the eighth is accepted and
// the ninth refused in both.
TEST(AmountInputTest, FractionLimitsDependOnTheTextWhenTyped) {
  AmountInput plainBtc{"1.1234567", "BTC", false};
  EXPECT_TRUE(plainBtc.pushKey("8"));
  EXPECT_FALSE(plainBtc.pushKey("9"));

  AmountInput formulaBtc{"1+0.1234567", "BTC", false};
  EXPECT_TRUE(formulaBtc.pushKey("8"));
  EXPECT_FALSE(formulaBtc.pushKey("9"));

  // The first term of a formula is judged on the text at the moment of typing.
  AmountInput firstTerm{"(1.12", std::nullopt, false};
  // The open parenthesis already makes this a formula, so a third fraction digit fits where a
  // plain 2-decimal amount would stop at 2.
  EXPECT_TRUE(firstTerm.pushKey("3"));
  EXPECT_EQ(firstTerm.expr, "(1.123");
}

// The value is rounded to the currency's decimals and written without trailing zeros: 10/4 gives
// "2.5" in CNY and 1/3 gives "0.33333333" in ETH. Negative and empty texts both become "0".
TEST(AmountInputTest, EqualsReplacesTheFormulaByItsCompactValue) {
  const struct {
    const char* expr;
    const char* currency;
    const char* after;
  } cases[] = {
      {"10/4", "CNY", "2.5"}, {"5-10", "USD", "0"}, {"", "USD", "0"}, {"1/3", "eth", "0.33333333"},
      {"(2+2)*25", "USDT", "100"},
  };
  for (const auto& c : cases) {
    AmountInput input{c.expr, c.currency, false};
    input.equals();
    EXPECT_EQ(input.expr, c.after) << c.expr;
    EXPECT_TRUE(input.fresh);
  }
  AmountInput input{"1+2", std::nullopt, false};
  input.equals();
  EXPECT_TRUE(input.pushKey("7"));
  EXPECT_EQ(input.expr, "7");  // a fresh plain amount is replaced
}

// "+x" maps to "+" while "x+" maps to nothing. Digits give no key here either, and the lone byte
// 0xFF checks that broken UTF-8 is refused rather than misread.
TEST(AmountKeyFromTypedTest, LooksAtTheFirstCharacterOnly) {
  const struct {
    const char* typed;
    const char* key;  // nullptr for none
  } cases[] = {
      {"*", "*"},     {"\u00D7", "*"},     {"\uFF0A", "*"}, {"\u2217", "*"},  {"/", "/"},
      {"\u00F7", "/"}, {"\uFF0F", "/"},    {"+", "+"},      {"\uFF0B", "+"},  {"-", "-"},
      {"\u2212", "-"}, {"\uFF0D", "-"},    {"\u2013", "-"}, {"\u2014", "-"},  {"(", "paren"},
      {")", "paren"},  {"\uFF08", "paren"}, {"\uFF09", "paren"}, {"+x", "+"}, {"x+", nullptr},
      {"", nullptr},   {"5", nullptr},      {"=", nullptr},  {"\xFF", nullptr},
  };
  for (const auto& c : cases) {
    const auto key = amountKeyFromTyped(c.typed);
    if (c.key) {
      EXPECT_EQ(key, std::optional<std::string>(c.key)) << c.typed;
    } else {
      EXPECT_FALSE(key) << c.typed;
    }
  }
}

}  // namespace
}  // namespace voma
