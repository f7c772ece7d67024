#pragma once
// The one place that reads the wall clock and converts between instants and local
// time, so tests can pin both the clock and the time zone (TZ).
#include <chrono>
#include <cstdint>
#include <optional>

namespace voma {

// An instant with microsecond precision; records write it as milliseconds.
using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;

// Calendar fields of an instant in the local time zone.
struct LocalTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
  int utcOffsetSeconds = 0;
  bool operator==(const LocalTime&) const = default;
};

class Clock {
 public:
  static TimePoint now();
  // Pins now() to a fixed instant; no value releases it.
  static void pin(std::optional<TimePoint> instant);

  static TimePoint fromMillis(std::int64_t millis);
  // Milliseconds since the epoch, rounded toward minus infinity.
  static std::int64_t toMillis(TimePoint instant);

  static LocalTime toLocal(TimePoint instant);
  // The instant of local calendar fields; fields out of range roll over like mktime.
  static TimePoint fromLocal(const LocalTime& local);
};

}  // namespace voma
