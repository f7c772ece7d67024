// The clock helper: pinning, millisecond rounding and local time under a pinned zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "domain/common/clock.h"
#include "domain/tests/zone_guard.h"

namespace voma {
namespace {

TEST(Clock, PinnedNowIsReturnedUntilReleased) {
  const TimePoint pinned = Clock::fromMillis(1700000000000);
  Clock::pin(pinned);
  EXPECT_EQ(Clock::now(), pinned);
  Clock::pin(std::nullopt);
  EXPECT_GT(Clock::now(), pinned);
}

TEST(Clock, MillisRoundTowardMinusInfinity) {
  EXPECT_EQ(Clock::toMillis(TimePoint{std::chrono::microseconds(1999)}), 1);
  EXPECT_EQ(Clock::toMillis(TimePoint{std::chrono::microseconds(-1)}), -1);
  EXPECT_EQ(Clock::toMillis(TimePoint{std::chrono::microseconds(-1000)}), -1);
  EXPECT_EQ(Clock::toMillis(TimePoint{std::chrono::microseconds(-1001)}), -2);
}

// Tests run with TZ=Asia/Shanghai (UTC+8, no daylight saving).
TEST(Clock, LocalTimeFollowsTheZone) {
  const TimePoint instant = Clock::fromMillis(0) + std::chrono::microseconds(1500);
  const LocalTime local = Clock::toLocal(instant);
  EXPECT_EQ(local, (LocalTime{1970, 1, 1, 8, 0, 0, 1500, 8 * 3600}));
  EXPECT_EQ(Clock::fromLocal(local), instant);
}

std::int64_t secondsOf(TimePoint instant) {
  return std::chrono::floor<std::chrono::seconds>(instant).time_since_epoch().count();
}

std::int64_t mktimeOf(const LocalTime& local) {
  std::tm fields{};
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hour;
  fields.tm_min = local.minute;
  fields.tm_sec = local.second;
  fields.tm_isdst = -1;
  return std::mktime(&fields);
}

LocalTime at(int year, int month, int day, int hour, int minute = 0, int second = 0) {
  return LocalTime{year, month, day, hour, minute, second, 0, 0};
}

// Local times around clock changes, a skipped hour and a skipped midnight among
// them: each converts to the instant mktime gives, and the unambiguous ones to
// the instant written here (seconds since the epoch; nothing for a repeated time,
// which mktime settles by its previous conversion).
TEST(Clock, LocalTimesAroundClockChangesConvertAsMktime) {
  struct Case {
    const char* zone;  // nullptr: TZ unset
    LocalTime local;
    std::optional<std::int64_t> utc;
  };
  const Case cases[] = {
      {"Europe/Berlin", at(2021, 3, 28, 1, 59, 59), 1616893199},  // last second of winter time
      {"Europe/Berlin", at(2021, 3, 28, 2, 30), 1616895000},      // skipped: 03:30 summer time
      {"Europe/Berlin", at(2021, 3, 28, 3, 0), 1616893200},
      {"Europe/Berlin", at(2021, 10, 31, 2, 30), std::nullopt},  // repeated
      {"Europe/Berlin", at(2021, 10, 31, 3, 0), 1635645600},
      {"Europe/Berlin", at(2021, 10, 31, 0, 0), 1635631200},
      {"America/New_York", at(2021, 3, 14, 2, 30), 1615707000},  // skipped: 03:30 EDT
      {"America/New_York", at(2021, 11, 7, 1, 30), std::nullopt},
      {"America/New_York", at(2021, 11, 7, 0, 0), 1636257600},
      {"America/New_York", at(2021, 11, 7, 2, 0), 1636268400},
      {"America/Santiago", at(2022, 9, 11, 0, 0), 1662868800},  // midnight skipped: 01:00
      {"America/Santiago", at(2022, 9, 10, 0, 0), 1662782400},
      {"America/Santiago", at(2022, 4, 2, 23, 30), std::nullopt},
      {"Australia/Lord_Howe", at(2021, 10, 3, 2, 15), 1633189500},  // half an hour skipped
      {"Asia/Shanghai", at(1986, 5, 4, 2, 30), 515529000},          // summer time of 1986
      {"Asia/Shanghai", at(2026, 12, 31, 24, 0), 1798732800},        // fields roll over
      {"Asia/Shanghai", at(2027, 0, 1, 0, 0), 1796054400},
      {"Asia/Shanghai", at(2026, 3, -1, 0, 0), 1772121600},
      {nullptr, at(2021, 3, 28, 2, 30), std::nullopt},
      {nullptr, at(2021, 10, 31, 2, 30), std::nullopt},
  };
  for (const Case& c : cases) {
    tests::ZoneGuard zone(c.zone);
    const LocalTime& l = c.local;
    SCOPED_TRACE(testing::Message() << (c.zone ? c.zone : "TZ unset") << " " << l.year << "-" << l.month << "-"
                                    << l.day << " " << l.hour << ":" << l.minute << ":" << l.second);
    const std::int64_t converted = secondsOf(Clock::fromLocal(l));
    EXPECT_EQ(converted, mktimeOf(l));
    if (c.utc) {
      EXPECT_EQ(converted, *c.utc);
    }
  }
}

// Every quarter of an hour through two years, in zones with and without clock
// changes and with TZ unset (the system's zone), converts as mktime does.
TEST(Clock, EveryQuarterHourConvertsAsMktime) {
  for (const char* zoneName : {"Europe/Berlin", "America/Santiago", "Australia/Lord_Howe", "Asia/Shanghai",
                               static_cast<const char*>(nullptr)}) {
    tests::ZoneGuard zone(zoneName);
    SCOPED_TRACE(zoneName ? zoneName : "TZ unset");
    int mismatches = 0;
    for (int quarter = 0; quarter < 2 * 365 * 96 && mismatches < 5; ++quarter) {
      // Days past the end of January roll over into the later months.
      const LocalTime local = at(2021, 1, 1 + quarter / 96, quarter % 96 / 4, quarter % 4 * 15);
      const std::int64_t converted = secondsOf(Clock::fromLocal(local));
      const std::int64_t expected = mktimeOf(local);
      if (converted != expected) {
        ++mismatches;
        ADD_FAILURE() << "day " << 1 + quarter / 96 << " " << local.hour << ":" << local.minute << ": " << converted
                      << " against " << expected;
      }
    }
  }
}

// A zone set in the environment without tzset() is followed at once, as mktime follows it.
TEST(Clock, FollowsTheZoneVariableWithoutTzset) {
  tests::ZoneGuard berlin("Europe/Berlin");
  const LocalTime summerNoon = at(2021, 7, 1, 12);
  EXPECT_EQ(secondsOf(Clock::fromLocal(summerNoon)), 1625133600);
  ::setenv("TZ", "America/New_York", 1);
  EXPECT_EQ(secondsOf(Clock::fromLocal(summerNoon)), 1625155200);
  EXPECT_EQ(Clock::toLocal(Clock::fromMillis(1625155200000)).hour, 12);
  ::unsetenv("TZ");
  EXPECT_EQ(secondsOf(Clock::fromLocal(summerNoon)), mktimeOf(summerNoon));
}

}  // namespace
}  // namespace voma
