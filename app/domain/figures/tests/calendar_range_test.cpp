// Calendar periods in local time, across daylight-saving switches.
#include <gtest/gtest.h>

#include "domain/figures/calendar_range.h"
#include "domain/tests/zone_guard.h"

namespace voma {
namespace {

using namespace std::chrono;

// Expected instants are written in UTC, so they do not depend on the local-time code under test.
TimePoint utc(sys_days date, int hour, int minute = 0) {
  return TimePoint{date + hours{hour} + minutes{minute}};
}

// Counts in fractions of an hour, so a range that is off by minutes fails instead of being rounded
// away.
double hoursOf(TimeRange range) { return duration<double, std::ratio<3600>>(range.end - range.start).count(); }

// A day must end at the next local midnight; adding 24 hours to its start would miss on both
// switch days.
TEST(CalendarRange, DaysAcrossSwitchesAreCalendarDays) {
  tests::ZoneGuard berlin("Europe/Berlin");
  struct Case {
    year_month_day date;
    double hours;
  };
  const Case cases[] = {
      {2026y / March / 28d, 24},
      {2026y / March / 29d, 23},  // clocks go forward
      {2026y / October / 25d, 25},  // clocks go back
      {2026y / October / 26d, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.date.day()));
    const TimeRange range = dayRange(c.date);
    EXPECT_EQ(hoursOf(range), c.hours);
    EXPECT_EQ(localDateOf(range.start), c.date);
    EXPECT_EQ(Clock::toLocal(range.end).hour, 0) << "the next day starts at midnight";
  }
}

TEST(CalendarRange, SundayWeekAcrossTheSpringSwitch) {
  tests::ZoneGuard berlin("Europe/Berlin");
  // Sunday 29 March 2026 is the switch day; its week began on Monday the 23rd.
  const TimeRange week = weekRange(2026y / March / 29d);
  EXPECT_EQ(week.start, utc(2026y / March / 22d, 23));  // 00:00 CET
  EXPECT_EQ(week.end, utc(2026y / March / 29d, 22));    // 00:00 CEST on Monday the 30th
  // Seven days are 168 hours, less the one skipped by the switch.
  EXPECT_EQ(hoursOf(week), 167);
  EXPECT_EQ(weekRange(2026y / March / 23d), week) << "Monday opens the same week";
  EXPECT_EQ(weekRange(2026y / March / 30d).start, week.end);
}

// Sets no zone of its own and relies on the one the tests already run in. At UTC+8, local midnight
// is 16:00 UTC on the day before.
TEST(CalendarRange, WeekStartsOnMondayInThePinnedZone) {
  // Asia/Shanghai, UTC+8 all year. Sunday 14 December 2026.
  const TimeRange week = weekRange(2026y / December / 13d);
  EXPECT_EQ(week.start, utc(2026y / December / 6d, 16));  // Monday the 7th, 00:00 local
  EXPECT_EQ(week.end, utc(2026y / December / 13d, 16));
}

// March begins at UTC-5 and ends at UTC-4, so its two ends need different offsets, while both ends
// of the year fall in winter time.
TEST(CalendarRange, MonthsAndYears) {
  tests::ZoneGuard newYork("America/New_York");
  const TimeRange march = monthRange(2026y / March);
  EXPECT_EQ(march.start, utc(2026y / March / 1d, 5));  // EST
  EXPECT_EQ(march.end, utc(2026y / April / 1d, 4));    // EDT
  const TimeRange december = monthRange(2026y / December);
  EXPECT_EQ(december.end, utc(2027y / January / 1d, 5)) << "December ends at the new year";
  const TimeRange y = yearRange(2026y);
  EXPECT_EQ(y.start, utc(2026y / January / 1d, 5));
  EXPECT_EQ(y.end, utc(2027y / January / 1d, 5));
}

// Index n holds the start of day n + 1, so index 28 is the 29th, and the last element closes the
// month.
TEST(CalendarRange, DayStartsOfAMonth) {
  tests::ZoneGuard berlin("Europe/Berlin");
  const auto leap = monthDayStarts(2024y / February);
  ASSERT_EQ(leap.size(), 30u) << "29 days and the start of March";
  EXPECT_EQ(localDateOf(leap[28]), 2024y / February / 29d);
  EXPECT_EQ(monthDayStarts(2025y / February).size(), 29u);
  const auto october = monthDayStarts(2026y / October);
  // The difference between neighbouring starts is the length of the 25th, the day the clocks go
  // back.
  EXPECT_EQ(october[25] - october[24], hours{25});
}

}  // namespace
}  // namespace voma
