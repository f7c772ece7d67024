/*
 * Converts between instants and local calendar dates and builds periods from them. Every range
 * does its arithmetic on the calendar date and only then asks localMidnight for both ends; adding
 * 24 hours to an instant instead would miss midnight around a clock change.
 */
#include "domain/figures/calendar_range.h"

namespace voma {

using namespace std::chrono;

year_month_day localDateOf(TimePoint instant) {
  const LocalTime local = Clock::toLocal(instant);
  return year_month_day{year{local.year}, month{static_cast<unsigned>(local.month)},
                        day{static_cast<unsigned>(local.day)}};
}

// Sets only the date fields; the time of day keeps LocalTime's defaults.
TimePoint localMidnight(year_month_day date) {
  LocalTime local;
  local.year = static_cast<int>(date.year());
  local.month = static_cast<int>(static_cast<unsigned>(date.month()));
  local.day = static_cast<int>(static_cast<unsigned>(date.day()));
  return Clock::fromLocal(local);
}

namespace {

// Goes through a day count, so month and year ends roll over: 31 January plus 1 is 1 February.
year_month_day plusDays(year_month_day date, int days) { return year_month_day{sys_days{date} + std::chrono::days{days}}; }

}  // namespace

TimeRange dayRange(year_month_day date) { return {localMidnight(date), localMidnight(plusDays(date, 1))}; }

TimeRange weekRange(year_month_day date) {
  // Monday is the first day: ISO weekday 1 to 7.
  const int sinceMonday = static_cast<int>(weekday{sys_days{date}}.iso_encoding()) - 1;
  // A Wednesday (3) goes back 2 days and a Sunday (7) goes back 6, so Sunday closes its week.
  const year_month_day monday = plusDays(date, -sinceMonday);
  return {localMidnight(monday), localMidnight(plusDays(monday, 7))};
}

TimeRange monthRange(year_month month) {
  // Adding a month to a year_month carries into the next year after December, and day 1 exists in
  // every month.
  return {localMidnight(month / 1d), localMidnight((month + months{1}) / 1d)};
}

TimeRange yearRange(year y) { return {localMidnight(y / January / 1d), localMidnight((y + years{1}) / January / 1d)}; }

std::vector<TimePoint> monthDayStarts(year_month month) {
  const unsigned dayCount = static_cast<unsigned>(year_month_day_last{month.year(), month_day_last{month.month()}}.day());
  std::vector<TimePoint> starts;
  // One entry more than there are days, so day d runs from starts[d - 1] to starts[d]; a 29-day
  // February gives 30 entries.
  starts.reserve(dayCount + 1);
  for (unsigned d = 1; d <= dayCount; ++d) starts.push_back(localMidnight(month / day{d}));
  starts.push_back(localMidnight((month + months{1}) / 1d));
  return starts;
}

}  // namespace voma
