// Money as text across currencies and the three locales.
#include <gtest/gtest.h>

#include <limits>

#include "widgets/money_format.h"

namespace voma {
namespace {

// Runs a table of amounts through formatMoney and compares the whole string, then checks that
// formatPlainMoney agrees with the form without a code. Amounts are integers in the smallest unit,
// so the decimals argument decides where the point falls: 150000000 with 8 decimals is 1.50. The
// no-break space is kept apart here because the Russian rows expect it between groups and before a
// trailing code, where an ordinary space in a literal would look the same and fail.
const QString kNbsp = QString(QChar(0x00A0));

// Rows are filled by position, so a change in the order of these fields must be made in every row
// as well.
struct MoneyCase {
  const char* name;
  int64_t cents;
  const char* locale;
  bool withCode;
  const char* currency;
  // Digits after the point before shortening; zeros past the second are dropped, so 8 gives 1.50
  // but keeps 1.00000001 whole.
  int decimals;
  QString expected;
};

TEST(MoneyFormat, FormatsAcrossCurrenciesAndLocales) {
  // The int64 minimum rows matter because its magnitude, 9223372036854775808, does not fit a
  // positive int64_t; negating it first would overflow.
  const MoneyCase cases[] = {
      {"zero", 0, "en", false, "CNY", 2, "0.00"},
      {"small negative", -5, "en", false, "CNY", 2, "-0.05"},
      {"grouping", 123456, "en", false, "CNY", 2, "1,234.56"},
      {"default code", 123456, "en", true, "CNY", 2, "CNY 1,234.56"},
      {"negative with code", -123456, "en", true, "USD", 2, "-USD 1,234.56"},
      {"chinese", 123456789, "zh", true, "CNY", 2, "CNY 1,234,567.89"},
      {"russian plain", 123456789, "ru", false, "RUB", 2, "1" + kNbsp + "234" + kNbsp + "567,89"},
      {"russian code after the number", 123456, "ru", true, "RUB", 2, "1" + kNbsp + "234,56" + kNbsp + "RUB "},
      {"russian negative", -5, "ru", true, "RUB", 2, "-0,05" + kNbsp + "RUB "},
      {"btc whole", 150000000, "en", false, "BTC", 8, "1.50"},
      {"btc all decimals", 123456789, "en", false, "BTC", 8, "1.23456789"},
      {"btc last decimal", 100000001, "en", false, "BTC", 8, "1.00000001"},
      {"one satoshi", 1, "en", false, "BTC", 8, "0.00000001"},
      {"btc grouping", 123456789000000, "en", false, "BTC", 8, "1,234,567.89"},
      {"btc negative plain", -150000000, "en", false, "BTC", 8, "-1.50"},
      {"eth with code", -250000000, "en", true, "ETH", 8, "-ETH 2.50"},
      {"eth russian decimal comma", -250000000, "ru", true, "ETH", 8, "-ETH 2,50"},
      {"code kept as passed", 150000000, "en", true, "btc", 8, "btc 1.50"},
      {"jpy has two decimals too", 1000, "en", true, "JPY", 2, "JPY 10.00"},
      {"int64 minimum", std::numeric_limits<int64_t>::min(), "en", false, "CNY", 2,
       "-92,233,720,368,547,758.08"},
      {"int64 minimum btc", std::numeric_limits<int64_t>::min(), "en", true, "BTC", 8,
       "-BTC 92,233,720,368.54775808"},
      {"int64 maximum btc", std::numeric_limits<int64_t>::max(), "en", true, "BTC", 8,
       "BTC 92,233,720,368.54775807"},
  };
  // EXPECT keeps the loop going after a mismatch, and the name tells which row failed.
  for (const auto& c : cases) {
    EXPECT_EQ(formatMoney(c.cents, c.locale, c.withCode, c.currency, c.decimals), c.expected) << c.name;
  }
}

TEST(MoneyFormat, PlainFormIgnoresTheCode) {
  // With no decimals given, two are used.
  EXPECT_EQ(formatPlainMoney(123456, "en"), "1,234.56");
  EXPECT_EQ(formatPlainMoney(-250000000, "en", 8), "-2.50");
  // ETH must leave no trace when the code is off; both sides stand for 0.00123456.
  EXPECT_EQ(formatMoney(123456, "en", false, "ETH", 8), formatPlainMoney(123456, "en", 8));
}

}  // namespace
}  // namespace voma
