#pragma once
// The export's preset date ranges and its size text.
#include <cstdint>
#include <string>

#include "domain/common/clock.h"

namespace voma {

// [start, end) between local midnights: whole calendar days across daylight-saving changes.
struct ExportRange {
  TimePoint start{};
  TimePoint end{};
  bool operator==(const ExportRange&) const = default;
};

// Monday to the next Monday.
ExportRange exportWeekRange(TimePoint moment);
ExportRange exportMonthRange(TimePoint moment);
ExportRange exportYearRange(TimePoint moment);

// A local calendar day.
struct ExportDay {
  int year = 1970;
  int month = 1;
  int day = 1;
  bool operator==(const ExportDay&) const = default;
};
ExportDay exportDayOf(TimePoint moment);
// The last day a range takes: the calendar day before the day of its end, so a
// day that daylight saving made 23 or 25 hours long is still the day before.
ExportDay exportLastDay(TimePoint end);
// The range from 00:00 of the first day to 00:00 of the day after the last.
ExportRange exportDaysRange(const ExportDay& first, const ExportDay& last);

// "300.0 MB" below 1 GiB, else "1.0 GB".
std::string exportSizeText(std::int64_t bytes);

}  // namespace voma
