/*
 * Checks how a short sentence, mostly Chinese, is read into amounts, a currency, a date and time
 * and a kind of entry, and how decimal texts become whole minor units. Relative days and missing
 * clock times are filled in from one fixed moment passed as the present, so the results do not
 * depend on the day the tests run.
 */
#include "domain/ai/ai_utterance.h"

#include <gtest/gtest.h>

namespace voma {
namespace {

LocalTime at(int year, int month, int day, int hour, int minute) {
  LocalTime local;
  local.year = year;
  local.month = month;
  local.day = day;
  local.hour = hour;
  local.minute = minute;
  // The trip through Clock finds the offset in force on that very date, since January and June can
  // differ where clocks change. A fixed offset would suit only some machines.
  local.utcOffsetSeconds = Clock::toLocal(Clock::fromLocal(local)).utcOffsetSeconds;
  return local;
}

// Rows that name a day but no clock time expect this 10:20.
const TimePoint kNow = Clock::fromLocal(at(2025, 6, 15, 10, 20));

TEST(AiUtterance, ReadsTheSentenceTable) {
  const struct {
    const char* text;
    // Minor units of the row's currency: 35 CNY is 3500, but 0.005 BTC is 500000 with eight
    // decimals. Only amounts in the first currency count, so 30 元 after 2 以太坊 is left out. A
    // number that fails as a clock time is read as an amount: 下午15点 gives 1500.
    std::vector<std::int64_t> amounts;
    std::optional<std::string> currency;
    // Unset when the sentence gives no usable day or time. A day past the month's end rolls over:
    // 30 February 2024 becomes 1 March, as that month had 29 days. 晚上12点 is 0:00 of the same day,
    // not of the next.
    std::optional<LocalTime> dateTime;
    bool hasClock;
    std::optional<BookDocKind> kind;
  } rows[] = {
      {"午饭 35", {3500}, "CNY", std::nullopt, false, std::nullopt},
      {"昨天晚上8点半 打车 ¥23.5", {2350}, "CNY", at(2025, 6, 14, 20, 30), true, std::nullopt},
      {"前天 早餐 12", {1200}, "CNY", at(2025, 6, 13, 10, 20), false, std::nullopt},
      {"转给老王 100 USD", {10000}, "USD", std::nullopt, false, BookDocKind::transfer},
      {"工资 8000元", {800000}, "CNY", std::nullopt, false, BookDocKind::income},
      {"5 美元", {500}, "USD", std::nullopt, false, std::nullopt},
      {"午餐 €12,5", {1250}, "EUR", std::nullopt, false, std::nullopt},
      {"买了 0.005 BTC", {500000}, "BTC", std::nullopt, false, std::nullopt},
      {"₿0.1 Ξ2", {10000000}, "BTC", std::nullopt, false, std::nullopt},
      {"2 以太坊 和 30 元", {200000000}, "ETH", std::nullopt, false, std::nullopt},
      {"3月5日 下午3点 咖啡 28", {2800}, "CNY", at(2025, 3, 5, 15, 0), true, std::nullopt},
      {"2024年1月2日 9:05 地铁 4", {400}, "CNY", at(2024, 1, 2, 9, 5), true, std::nullopt},
      {"2024-02-30 晚饭 50", {5000}, "CNY", at(2024, 3, 1, 10, 20), false, std::nullopt},
      {"下午15点 午饭 35", {1500, 3500}, "CNY", std::nullopt, false, std::nullopt},
      {"25:00", {2500}, "CNY", std::nullopt, false, std::nullopt},
      {"上午12点", {}, std::nullopt, at(2025, 6, 15, 12, 0), true, std::nullopt},
      {"晚上12点", {}, std::nullopt, at(2025, 6, 15, 0, 0), true, std::nullopt},
      {"凌晨6点 出租 30", {600, 3000}, "CNY", std::nullopt, false, std::nullopt},
      {"中午1点10分 面 18", {1800}, "CNY", at(2025, 6, 15, 13, 10), true, std::nullopt},
      {"今天 18：45 电影 60", {6000}, "CNY", at(2025, 6, 15, 18, 45), true, std::nullopt},
      // Beyond the largest amount there is no amount, never an overflowed one.
      {"买房 99999999999999 块", {}, std::nullopt, std::nullopt, false, std::nullopt},
      {"", {}, std::nullopt, std::nullopt, false, std::nullopt},
  };
  for (const auto& row : rows) {
    const AiUtterance said = readAiUtterance(row.text, "CNY", kNow);
    EXPECT_EQ(said.amounts, row.amounts) << row.text;
    EXPECT_EQ(said.currency, row.currency) << row.text;
    EXPECT_EQ(said.dateTime, row.dateTime) << row.text;
    EXPECT_EQ(said.hasClock, row.hasClock) << row.text;
    EXPECT_EQ(said.kind, row.kind) << row.text;
  }
}

TEST(AiUtterance, AnAmountWithoutSignTakesTheBaseCurrency) {
  EXPECT_EQ(readAiUtterance("lunch 35", "EUR", kNow).currency, "EUR");
  // A currency named in the sentence wins over the base one, in small letters too.
  EXPECT_EQ(readAiUtterance("lunch 35 usd", "EUR", kNow).currency, "USD");
}

TEST(AiUtterance, DecimalTextsInMinorUnits) {
  // Without a currency two decimals apply, so 1,5 is 150 with the comma as decimal sign. A comma
  // and a point together are refused, not guessed at. The ceiling lies far below what 64 bits hold
  // and applies to the minor units: 10000000 BTC would be 10^15 and is refused, while
  // 9999999999.99 still passes.
  const struct {
    const char* text;
    std::optional<std::string_view> currency;
    std::optional<std::int64_t> units;
  } rows[] = {
      {"1,5", {}, 150},           {"1,234.5", {}, std::nullopt}, {"-3", {}, std::nullopt},
      {"abc", {}, std::nullopt},  {"", {}, std::nullopt},        {"0.005", "BTC", 500000},
      {"12.3", "eth", 1230000000}, {"999999999999.99", {}, std::nullopt}, {"9999999999.99", {}, 999999999999},
      {"10000000", "BTC", std::nullopt},
      {"1e400", {}, std::nullopt}, {"inf", {}, std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(aiYuanToCents(row.text, row.currency), row.units) << row.text;
  }
}

}  // namespace
}  // namespace voma
