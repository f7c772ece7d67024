// The daily chart's number rules: the axis top, the short axis texts, which day is
// selected first, which day a pointer picks and which days are labelled.
#include <gtest/gtest.h>

#include "features/home/chart_rules.h"

namespace voma::chart {
namespace {

using namespace std::chrono;

// The top may equal the largest value: 250000 stays as it is, while one cent more jumps a whole
// step to 500000. A largest value of 0 still gets the top 100, so the axis has a height.
TEST(ChartRules, NicePeakIsTheNextOneTwoTwoAndAHalfOrFive) {
  const struct {
    std::int64_t largest, top;
  } cases[] = {
      {12345, 20000},        // 123.45 → 200.00
      {98000, 100000},       // 980.00 → 1,000.00
      {240000, 250000},      // 2,400.00 → 2,500.00
      {250000, 250000},      // exactly 2,500.00 stays
      {250001, 500000},      // 2,500.01 → 5,000.00
      {3, 5},                // 0.03 → 0.05
      {100, 100},            // 1.00
      {1234567, 2000000},    // 12,345.67 → 20,000.00
      {0, 100},              // nothing positive
  };
  for (const auto& c : cases) EXPECT_EQ(nicePeak(c.largest), c.top) << c.largest;
}

// Input is in cents, so 99900 is 999 and stays unshortened. English shortens from a thousand on to
// whole k, halves upwards: 250000 is 2,500 and reads 3k, 1250000 is 12,500 and reads 13k. Chinese
// shortens only from ten thousand on and keeps one decimal, so 2,500 stays 2500 and 12,500 reads
// 1.3万.
TEST(ChartRules, AxisLabelsInEnglishAndChinese) {
  const struct {
    std::int64_t cents;
    const char* en;
    const char* zh;
  } cases[] = {
      {2000000, "20k", "2万"},       {1000000, "10k", "1万"},      {0, "0", "0"},
      {250000, "3k", "2500"},        {125000, "1k", "1250"},       {100000000, "1.0M", "100万"},
      {250000000, "2.5M", "250万"},  {2500000, "25k", "2.5万"},    {99900, "999", "999"},
      {1500000000, "15.0M", "1500万"}, {1250000, "13k", "1.3万"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(axisLabel(c.cents, "en"), QString::fromUtf8(c.en)) << c.cents;
    EXPECT_EQ(axisLabel(c.cents, "zh"), QString::fromUtf8(c.zh)) << c.cents;
  }
}

std::vector<DayFlow> month(year_month ym) {
  std::vector<DayFlow> days;
  // The calendar gives the length, so February 2026 yields 28 entries. Each day stands at index
  // day minus 1, which the expected indexes below rely on.
  for (unsigned d = 1; d <= static_cast<unsigned>((ym / std::chrono::last).day()); ++d) days.push_back({ym / day{d}, 0, 0});
  return days;
}

TEST(ChartRules, TodayIsSelectedFirstElseTheLastDay) {
  const auto december = month(2026y / December);
  EXPECT_EQ(defaultDayIndex(december, 2026y / December / 14d), 13);
  EXPECT_EQ(defaultDayIndex(december, 2027y / January / 2d), 30) << "a past month: its last day";
  EXPECT_EQ(defaultDayIndex(month(2026y / February), 2026y / March / 1d), 27);
  // An empty list also answers 0, so the index alone does not prove that a day exists.
  EXPECT_EQ(defaultDayIndex({}, 2026y / December / 14d), 0);
}

TEST(ChartRules, APointerPicksTheNearestDay) {
  // 31 days over x 40…340: one day every 10 px.
  const struct {
    double x;
    int index;
  } cases[] = {{0, 0}, {40, 0}, {44.9, 0}, {45, 1}, {55, 2}, {340, 30}, {400, 30}};
  // With 10 px per day, 44.9 is still nearer to the first day, while 45 is exactly halfway and
  // goes to the later one. Positions outside the plot are held to the first or last day.
  for (const auto& c : cases) EXPECT_EQ(dayIndexAt(c.x, 340, 31, 7), c.index) << c.x;
  EXPECT_EQ(dayIndexAt(300, 340, 1, 0), 0) << "one day: nothing to choose";
}

TEST(ChartRules, DayLabelsSkipTheSelectedDayAndCatchTheLast) {
  // The selected day goes in as an index from 0, but the labels come out as day numbers from 1:
  // index 3 below takes away day 4.
  const auto labels = [](int n, int selected) { return labelledDays(n, selected); };
  EXPECT_EQ(labels(31, 13), (std::vector<int>{1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31}));
  EXPECT_EQ(labels(30, 13), (std::vector<int>{1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 30}));
  EXPECT_EQ(labels(28, 13), (std::vector<int>{1, 4, 7, 10, 13, 16, 19, 22, 25, 28}));
  EXPECT_EQ(labels(30, 29), (std::vector<int>{1, 4, 7, 10, 13, 16, 19, 22, 25, 28})) << "the selected last day is in the chip";
  EXPECT_EQ(labels(31, 3), (std::vector<int>{1, 7, 10, 13, 16, 19, 22, 25, 28, 31}));
}

TEST(ChartRules, ChipsStayInsideTheChart) {
  EXPECT_EQ(chipLeft(40, 64, kTipChipWidth, 400), 0);
  EXPECT_EQ(chipLeft(400, 64, kTipChipWidth, 400), 400 - kTipChipWidth);
  EXPECT_EQ(chipLeft(400, 28, kDateChipWidth, 400), 400 - kDateChipWidth);
  // The left edge wins when both cannot be kept. Holding only the right edge would give 100 minus
  // the chip's width, which is negative.
  EXPECT_EQ(chipLeft(200, 64, kTipChipWidth, 100), 0) << "narrower than the chip";
  EXPECT_EQ(dayText(2026y / March / 5d), "03.05");
}

}  // namespace
}  // namespace voma::chart
