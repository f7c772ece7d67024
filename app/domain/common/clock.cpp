#include "domain/common/clock.h"

#include <ctime>

namespace voma {
namespace {

std::optional<TimePoint>& pinnedNow() {
  static std::optional<TimePoint> pinned;
  return pinned;
}

}  // namespace

TimePoint Clock::now() {
  if (pinnedNow()) return *pinnedNow();
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

void Clock::pin(std::optional<TimePoint> instant) { pinnedNow() = instant; }

TimePoint Clock::fromMillis(std::int64_t millis) {
  return TimePoint{std::chrono::milliseconds{millis}};
}

std::int64_t Clock::toMillis(TimePoint instant) {
  return std::chrono::floor<std::chrono::milliseconds>(instant).time_since_epoch().count();
}

LocalTime Clock::toLocal(TimePoint instant) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(instant);
  const std::time_t t = static_cast<std::time_t>(seconds.time_since_epoch().count());
  std::tm fields{};
  localtime_r(&t, &fields);
  LocalTime local;
  local.year = fields.tm_year + 1900;
  local.month = fields.tm_mon + 1;
  local.day = fields.tm_mday;
  local.hour = fields.tm_hour;
  local.minute = fields.tm_min;
  local.second = fields.tm_sec;
  local.microsecond = static_cast<int>((instant - seconds).count());
  local.utcOffsetSeconds = static_cast<int>(fields.tm_gmtoff);
  return local;
}

TimePoint Clock::fromLocal(const LocalTime& local) {
  std::tm fields{};
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hour;
  fields.tm_min = local.minute;
  fields.tm_sec = local.second;
  fields.tm_isdst = -1;
  const std::time_t t = std::mktime(&fields);
  return TimePoint{std::chrono::seconds{t}} + std::chrono::microseconds{local.microsecond};
}

}  // namespace voma
