/*
 * Maps instants to the ledger's local periods and names those periods. Callers first get a
 * period's start from periodStart, then pass that start to periodKey, which only prints its local
 * date.
 */
#include "domain/ledger/ledger_calendar.h"

#include <chrono>

#include "domain/figures/calendar_range.h"

namespace voma {
namespace {

using namespace std::chrono;

sys_days daysOf(CalendarDate date) { return sys_days{year{date.year} / date.month / date.day}; }

}  // namespace

TimePoint periodStart(TimePoint instant, LedgerGrain grain) {
  const year_month_day date = localDateOf(instant);
  switch (grain) {
    case LedgerGrain::day: return localMidnight(date);
    case LedgerGrain::week: return weekRange(date).start;
    case LedgerGrain::month: return monthRange(date.year() / date.month()).start;
    case LedgerGrain::year: return yearRange(date.year()).start;
  }
  return localMidnight(date);
}

// The start must already be a period's start: given a Wednesday, the week key would name that
// Wednesday instead of its Monday.
std::string periodKey(TimePoint start, LedgerGrain grain) {
  const LocalTime local = Clock::toLocal(start);
  const std::string y = std::to_string(local.year);
  const std::string m = std::to_string(local.month);
  const std::string d = std::to_string(local.day);
  switch (grain) {
    case LedgerGrain::day: return "d" + y + "-" + m + "-" + d;
    case LedgerGrain::week: return "w" + y + "-" + m + "-" + d;
    case LedgerGrain::month: return "m" + y + "-" + m;
    case LedgerGrain::year: return "y" + y;
  }
  return {};
}

std::pair<int, int> isoWeekOf(CalendarDate monday) {
  const sys_days start = daysOf(monday);
  // A week belongs to the year of its Thursday: Monday 2024-12-30 plus three days is 2025-01-02,
  // so the year is 2025.
  const int weekYear = static_cast<int>(year_month_day{start + days{3}}.year());
  const sys_days fourth = daysOf({weekYear, 1, 4});
  // January 4 always lies in week 1. In 2025 it is a Saturday (6), so stepping back (6 + 6) % 7 =
  // 5 days gives 2024-12-30, and that Monday starts week 1.
  const sys_days firstMonday = fourth - days{(weekday{fourth}.c_encoding() + 6) % 7};
  return {weekYear, 1 + static_cast<int>((start - firstMonday).count() / 7)};
}

LocalDay localDayOf(TimePoint instant) {
  const TimeRange day = dayRange(localDateOf(instant));
  return {day.start, day.end};
}

}  // namespace voma
