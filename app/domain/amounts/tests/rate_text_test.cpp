// Rate and percentage texts: their shortest forms, their values and the keys
// that type them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "domain/amounts/fee_percent.h"
#include "domain/amounts/rate_text.h"

namespace voma {
namespace {

TEST(RateTextTest, CompactRateWritesTheShortestTextAtItsDigits) {
  // An empty text and "0" differ: zero, negative and infinite rates give no text, while the
  // positive 0.0000004 merely rounds to 0 at six digits.
  const struct {
    double rate;
    int digits;
    const char* text;
  } cases[] = {
      {7.25, 6, "7.25"},     {8, 6, "8"},          {0.0000004, 6, "0"},
      {1.0 / 7, 6, "0.142857"}, {1.0 / 7, 10, "0.1428571429"}, {0, 6, ""},
      {-1, 6, ""},           {std::numeric_limits<double>::infinity(), 6, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(compactRate(c.rate, c.digits), c.text) << c.rate << " at " << c.digits;
}

TEST(RateTextTest, TypedRatesResolvePlainAsTheyStandAndFormulasRounded) {
  EXPECT_EQ(resolvedRate("7", 6), 7.0);
  EXPECT_EQ(resolvedRate("7.", 6), 7.0) << "one trailing point is dropped";
  EXPECT_EQ(resolvedRate("0.1234567", 6), 0.1234567) << "a plain text is not rounded";
  // Rounding a formula's result is arithmetic and may miss the literal by a last bit, hence the
  // tolerant comparison here and the exact one for plain texts.
  EXPECT_DOUBLE_EQ(*resolvedRate("1/7", 6), 0.142857);
  EXPECT_DOUBLE_EQ(*resolvedRate("1/7", 10), 0.1428571429);
  // Besides plain zeros, these fail for different reasons: 1/10000000 rounds to 0 at six digits,
  // 1/0 has no value, 1/7) has a stray bracket and 7-8 is negative.
  for (const char* nothing : {"", "0", "0.", "0.000", "1/10000000", "1/0", "1/7)", "7-8"}) {
    EXPECT_EQ(resolvedRate(nothing, 6), std::nullopt) << nothing;
  }
  EXPECT_EQ(plainRate("7."), std::nullopt) << "a plain rate still being typed is no rate";
  EXPECT_EQ(plainRate("1/7"), std::nullopt);
}

TEST(RateTextTest, TheToLegFollowsAtTheRateWithinItsCeiling) {
  // Amounts are whole numbers of a currency's smallest unit: 10000 is 100.00 CNY, which at 0.14
  // makes 14.00 USD, or 1400.
  EXPECT_EQ(unitsAtRate(10000, 0.14, "CNY", "USD"), 1400);
  EXPECT_EQ(unitsAtRate(10000, 1.0 / 7, "CNY", "USD"), 1429) << "rounded half away from zero";
  // 100 is 1.00 CNY, which makes 0.00002 BTC; with eight decimals that is 2000 units.
  EXPECT_EQ(unitsAtRate(100, 0.00002, "CNY", "BTC"), 2000) << "scaled into 8 decimals";
  EXPECT_EQ(unitsAtRate(999'999'999'999, 1e9, "CNY", "USD"), 999'999'999'999) << "clamped, never overflowing";
  EXPECT_EQ(unitsAtRate(0, 0.14, "CNY", "USD"), 0);
}

// One key press: the text before it, whether that text is still the shown rate that typing
// replaces, the fraction digits allowed, the key, and the text expected afterwards. "paren" and
// "back" name keys that are not a single character to insert.
struct TypingCase {
  const char* before;
  bool fresh;
  int digits;
  const char* key;
  const char* after;
};

TEST(RateTextTest, RateKeysFollowTheTypingRules) {
  // The context decides what a key does. An operator needs something to work on, so it is ignored
  // at the start and after an open bracket, and it swallows a trailing point ("7." becomes "7/").
  // The one bracket key opens, closes, or after a number multiplies ("2" becomes "2*(").
  const TypingCase cases[] = {
      {"0.142857", true, 6, "7", "7"},  // the first digit replaces the shown rate
      {"0.142857", true, 6, ".", "0."},
      {"0", false, 6, "5", "5"},
      {"0.123456", false, 6, "7", "0.123456"},    // a seventh fraction digit is ignored
      {"0.123456", false, 10, "7", "0.1234567"},  // a rate to an 8-decimal currency takes ten
      {"1234567890", false, 6, "1", "1234567890"},  // an eleventh integer digit is ignored
      {"0001234567890", false, 6, "1", "0001234567890"},
      {"7", false, 6, "+", "7+"},
      {"7.", false, 6, "/", "7/"},
      {"", false, 6, "+", ""},
      {"(", false, 6, "*", "("},
      {"", false, 6, "paren", "("},
      {"(1", false, 6, "paren", "(1)"},
      {"2", false, 6, "paren", "2*("},
      {"(1)", false, 6, "3", "(1)"},
      {"1.5", false, 6, ".", "1.5"},
      {"1/", false, 6, ".", "1/0."},
      {"", false, 6, "back", ""},
      {"1/7", true, 6, "8", "1/78"},  // fresh only replaces a plain text
      {"1", false, 6, "\xC3\xB7", "1/"},  // a typed ÷
  };
  for (const TypingCase& c : cases) {
    RateTyping typing{c.before, c.fresh, c.digits};
    const bool changed = typing.push(c.key);
    EXPECT_EQ(typing.expr, c.after) << '"' << c.before << "\" + " << c.key;
    // The return value must tell whether the text changed, so an ignored key gives false. Wrapping
    // one side in std::string compares the characters and not the two pointers.
    EXPECT_EQ(changed, std::string(c.before) != c.after) << '"' << c.before << "\" + " << c.key;
  }
}

TEST(FeePercentTest, AFeeOfAPercentageIsRoundedAndBounded) {
  // The fee is base times percent over 100: 10000 at 0.001 is 0.1 and rounds to 0, while at 0.005
  // it is 0.5 and rounds to 1. NaN gives no fee, and a fee of 500 % on the largest base stops at
  // the ceiling.
  const struct {
    std::int64_t base;
    double percent;
    std::int64_t fee;
  } cases[] = {
      {10000, 1.5, 150},     {20000, 1.5, 300},   {10000, 0.001, 0},  // below one minor unit
      {10000, 0, 0},         {0, 5, 0},           {15000, 2, 300},
      {999'999'999'999, 500, kFeeCeilingUnits},   {100, std::nan(""), 0},
      {10000, 0.005, 1},  // 0.5 rounds away from zero
  };
  for (const auto& c : cases) EXPECT_EQ(feeCentsForPercent(c.base, c.percent), c.fee) << c.base << " at " << c.percent;
}

TEST(FeePercentTest, ShownPercentagesAndTheirTexts) {
  // With false as the first argument the given percentage is shown; with true the fee's own share
  // replaces it, here 200 of 10000, or 2 instead of 1.5.
  EXPECT_EQ(shownFeePercent(false, 10000, 150, 1.5), 1.5);
  EXPECT_EQ(shownFeePercent(true, 10000, 200, 1.5), 2.0) << "a typed fee shows its share";
  EXPECT_EQ(shownFeePercent(false, 0, 200, std::nullopt), 0.0);
  EXPECT_EQ(compactPercent(1.5), "1.5");
  EXPECT_EQ(compactPercent(0.0000001), "0");
  EXPECT_EQ(compactPercent(-3), "0");
  // An empty text is 0 % here, whereas resolvedRate gives no value for it.
  EXPECT_EQ(resolvedPercent(""), 0.0);
  EXPECT_EQ(resolvedPercent("0."), 0.0) << "unlike a rate, 0 % is a percentage";
  EXPECT_EQ(resolvedPercent("250"), 250.0) << "no upper bound";
  EXPECT_DOUBLE_EQ(*resolvedPercent("1/3"), 0.333333);
  EXPECT_EQ(resolvedPercent("1-2"), std::nullopt);
  EXPECT_EQ(resolvedPercent("1/3)"), std::nullopt) << "a formula must be read whole";
}

}  // namespace
}  // namespace voma
