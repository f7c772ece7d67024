#pragma once
// Calendar periods in local time: a day, a Monday-to-Sunday week, a month and a
// year, each from one local midnight to the next by the calendar, so that days of
// 23 or 25 hours around a daylight-saving switch are whole days.
#include <chrono>
#include <vector>

#include "domain/common/clock.h"

namespace voma {

// Start included, end excluded.
struct TimeRange {
  TimePoint start{};
  TimePoint end{};
  bool contains(TimePoint instant) const { return start <= instant && instant < end; }
  bool operator==(const TimeRange&) const = default;
};

std::chrono::year_month_day localDateOf(TimePoint instant);
// The first instant of a local calendar date (the first valid one when a switch
// skips midnight).
TimePoint localMidnight(std::chrono::year_month_day date);

TimeRange dayRange(std::chrono::year_month_day date);
// The Monday-to-Sunday week holding the date.
TimeRange weekRange(std::chrono::year_month_day date);
TimeRange monthRange(std::chrono::year_month month);
TimeRange yearRange(std::chrono::year year);

// The local midnights that begin each day of the month, then the one after its last day.
std::vector<TimePoint> monthDayStarts(std::chrono::year_month month);

}  // namespace voma
