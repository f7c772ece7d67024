#pragma once
// How the ledger cuts time into periods: days, Monday-to-Sunday weeks numbered by
// ISO 8601, months and years, all in the device's local time zone.
#include <cstdint>
#include <string>
#include <utility>

#include "domain/common/clock.h"

namespace voma {

enum class LedgerGrain { day, week, month, year };

// The local midnight that starts the period holding the instant.
TimePoint periodStart(TimePoint instant, LedgerGrain grain);
// "d2024-3-4", "w2024-3-4" (the Monday), "m2024-3", "y2024": no leading zeros.
std::string periodKey(TimePoint start, LedgerGrain grain);

struct CalendarDate {
  int year = 1970;
  int month = 1;
  int day = 1;
};
// The week-numbering year and the week number of the week a Monday starts.
std::pair<int, int> isoWeekOf(CalendarDate monday);

// Local midnight of an instant's day, and of the day after it; tells whether a
// later instant still falls on the same day without another time-zone look-up.
struct LocalDay {
  TimePoint start{};
  TimePoint end{};
  bool holds(TimePoint instant) const { return instant >= start && instant < end; }
};
LocalDay localDayOf(TimePoint instant);

}  // namespace voma
