/*
 * Number rules behind the daily flow chart, free of painting and state. Amounts become an axis top
 * and short texts, and day indexes become x positions and back; dayX and dayIndexAt use the same
 * scale, so a tap lands on the day drawn there.
 */
#include "features/home/chart_rules.h"

#include <algorithm>
#include <cmath>

namespace voma::chart {
namespace {

// Rounds halves up, as the axis texts want (2,500 reads 3k).
std::int64_t roundHalfUp(double value) { return static_cast<std::int64_t>(std::floor(value + 0.5)); }

QString oneDecimal(double value) {
  const std::int64_t tenths = roundHalfUp(value * 10);
  return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

}  // namespace

std::int64_t nicePeak(std::int64_t largestCents) {
  const double v = static_cast<double>(largestCents) / 100.0;
  if (v <= 0) return 100;
  const int e = static_cast<int>(std::floor(std::log(v) / 2.302585092994046));
  const double m = std::pow(10.0, e);
  const double r = v / m;
  // For 1,234.56, m is 1000 and r is 1.23456, so the step is 2 and the peak 2,000.00. Above 5 the
  // step is 10: 7,000 goes up to 10,000.
  const double step = r <= 1 ? 1 : r <= 2 ? 2 : r <= 2.5 ? 2.5 : r <= 5 ? 5 : 10;
  return std::llround(step * m * 100);
}

QString axisLabel(std::int64_t cents, const QString& languageCode) {
  const double v = static_cast<double>(cents) / 100.0;
  if (languageCode == QLatin1String("zh")) {
    if (v >= 10000) {
      // Counts in ten thousands: 15,000 gives 1.5万, and from ten units up the decimal goes, so
      // 125,000 gives 13万.
      const double w = v / 10000;
      if (w == std::floor(w)) return QString::number(static_cast<std::int64_t>(w)) + QStringLiteral("万");
      return (w < 10 ? oneDecimal(w) : QString::number(roundHalfUp(w))) + QStringLiteral("万");
    }
    return QString::number(roundHalfUp(v));
  }
  if (v >= 1000000) return oneDecimal(v / 1000000) + QLatin1Char('M');
  if (v >= 1000) return QString::number(roundHalfUp(v / 1000)) + QLatin1Char('k');
  return QString::number(roundHalfUp(v));
}

int defaultDayIndex(const std::vector<DayFlow>& days, std::chrono::year_month_day today) {
  if (days.empty()) return 0;
  for (std::size_t i = 0; i < days.size(); ++i) {
    if (days[i].day == today) return static_cast<int>(i);
  }
  return static_cast<int>(days.size()) - 1;
}

int dayIndexAt(double x, double width, int dayCount, int current) {
  if (dayCount <= 1 || width <= kAxisWidth) return current;
  // With width 340 and 31 days, x = 190 gives t = 0.5 and index 15; a pointer over the axis labels
  // clamps to the first day.
  const double t = std::clamp((x - kAxisWidth) / (width - kAxisWidth), 0.0, 1.0);
  return static_cast<int>(std::round(t * (dayCount - 1)));
}

double dayX(int index, int dayCount, double width) {
  if (dayCount <= 1) return kAxisWidth / 2 + width / 2;
  return kAxisWidth + (width - kAxisWidth) * index / (dayCount - 1);
}

std::vector<int> labelledDays(int dayCount, int selectedIndex) {
  std::vector<int> positions;
  const int selected = selectedIndex + 1;
  for (int p = 1; p <= dayCount; p += 3) {
    if (p != selected) positions.push_back(p);
  }
  // The loop ends on the last day only when the count is one more than a multiple of three: it
  // reaches 31, but 30 has to be added after 28.
  if (dayCount % 3 != 1 && dayCount != selected && dayCount > 0) positions.push_back(dayCount);
  return positions;
}

QString dayText(std::chrono::year_month_day day) {
  return QStringLiteral("%1.%2")
      .arg(static_cast<unsigned>(day.month()), 2, 10, QLatin1Char('0'))
      .arg(static_cast<unsigned>(day.day()), 2, 10, QLatin1Char('0'));
}

double chipLeft(double x, double offset, double chipWidth, double width) {
  // The inner max keeps the upper bound at 0 or more when the chip is wider than the chart, since
  // std::clamp needs ordered bounds.
  return std::clamp(x - offset, 0.0, std::max(0.0, width - chipWidth));
}

}  // namespace voma::chart
