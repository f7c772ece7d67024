#pragma once
// The number and position rules of the daily flow chart: the axis top, the short
// axis texts, which day is selected first, which day a pointer picks, which days
// get a label under the axis, and where the chips stand.
#include <QString>
#include <chrono>
#include <cstdint>
#include <vector>

#include "domain/figures/dashboard.h"

namespace voma::chart {

inline constexpr double kAxisWidth = 40;   // left strip of the axis labels
inline constexpr double kTipHeight = 52;   // top strip of the tip chip
inline constexpr double kDayStrip = 36;    // bottom strip of day labels and the date chip
inline constexpr double kHeight = 212;
inline constexpr double kTipChipWidth = 128;
inline constexpr double kDateChipWidth = 56;

// The smallest of 1, 2, 2.5 and 5 times a power of ten (major units) at least the
// largest value; 100 (1.00) for nothing positive.
std::int64_t nicePeak(std::int64_t largestCents);

// "20k", "1.5M", "2万", "2.5万", "250"; no grouping.
QString axisLabel(std::int64_t cents, const QString& languageCode);

// Today's index when the list holds today, else the last; 0 for an empty list.
int defaultDayIndex(const std::vector<DayFlow>& days, std::chrono::year_month_day today);

// The day under a pointer at x across a chart of that width; the given index when
// there is nothing to choose between.
int dayIndexAt(double x, double width, int dayCount, int current);

double dayX(int index, int dayCount, double width);

// 1-based positions of the days labelled under the axis: every third from the
// first, and the last when the stride misses it; never the selected day.
std::vector<int> labelledDays(int dayCount, int selectedIndex);

// "03.05".
QString dayText(std::chrono::year_month_day day);

// The left edge of a chip of that width standing offset to the left of x, kept
// inside the chart.
double chipLeft(double x, double offset, double chipWidth, double width);

}  // namespace voma::chart
