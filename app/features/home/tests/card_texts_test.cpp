// The texts of the home cards: period ranges by locale, rank shares and bars.
#include <gtest/gtest.h>

#include "domain/tests/zone_guard.h"
#include "features/home/card_texts.h"

namespace voma {
namespace {

using namespace std::chrono;

// The zone is fixed so that the ranges fall on the same calendar dates on every machine.
TEST(CardTexts, PeriodRangesByLocale) {
  tests::ZoneGuard zone("Asia/Shanghai");
  // March 4, 2026 is a Wednesday, so its week runs from Monday the 2nd to Sunday the 8th.
  const TimeRange week = weekRange(2026y / March / 4d);
  EXPECT_EQ(periodRangeText("zh", DashPeriod::week, week), QStringLiteral("03月02日—03月08日"));
  EXPECT_EQ(periodRangeText("en", DashPeriod::week, week), QStringLiteral("Mar 2 – Mar 8"));
  // A tag with a region takes the same Chinese form as plain "zh".
  EXPECT_EQ(periodRangeText("zh_CN", DashPeriod::month, monthRange(2026y / March)), QStringLiteral("03月"));
  EXPECT_EQ(periodRangeText("en", DashPeriod::month, monthRange(2026y / March)), QStringLiteral("Mar"));
  EXPECT_EQ(periodRangeText("en", DashPeriod::year, yearRange(2026y)), QStringLiteral("2026"));
  EXPECT_EQ(periodRangeText("en", DashPeriod::today, dayRange(2026y / March / 4d)), QStringLiteral("Mar 4 – Mar 4"));
  // A week across a year's end names both dates.
  EXPECT_EQ(periodRangeText("zh", DashPeriod::week, weekRange(2026y / December / 31d)),
            QStringLiteral("12月28日—01月03日"));
}

TEST(CardTexts, RankSharesOfTheWholeListAndBarsOfTheTop) {
  EXPECT_EQ(rankShareText(1, 3), QStringLiteral("33.33%  •  "));
  EXPECT_EQ(rankShareText(2, 3), QStringLiteral("66.67%  •  "));
  EXPECT_EQ(rankShareText(5, 5), QStringLiteral("100.00%  •  "));
  // An empty list has a total of zero and must give a zero share instead of a division by zero.
  EXPECT_EQ(rankShareText(0, 0), QStringLiteral("0.00%  •  "));
  // One part in 200000 is 0.0005 percent, which rounds to zero at two decimals.
  EXPECT_EQ(rankShareText(1, 200000), QStringLiteral("0.00%  •  "));
  EXPECT_EQ(rankShareText(1, 400), QStringLiteral("0.25%  •  "));
  EXPECT_DOUBLE_EQ(rankBarFraction(500, 500), 1.0);
  EXPECT_DOUBLE_EQ(rankBarFraction(250, 1000), 0.25);
  EXPECT_DOUBLE_EQ(rankBarFraction(0, 0), 0.0);
}

// Five rows are the limit while folded: the sixth appears only when the second argument is true,
// and shorter lists are not padded.
TEST(CardTexts, MoreThanFiveRowsFold) {
  EXPECT_EQ(rankRowsShown(5, false), 5);
  EXPECT_EQ(rankRowsShown(6, false), 5);
  EXPECT_EQ(rankRowsShown(6, true), 6);
  EXPECT_EQ(rankRowsShown(0, false), 0);
}

}  // namespace
}  // namespace voma
