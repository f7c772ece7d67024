#include "domain/common/clock.h"

#include <cstdlib>
#include <ctime>
#include <string>

namespace voma {
namespace {

using std::chrono::seconds;

std::optional<TimePoint>& pinnedNow() {
  static std::optional<TimePoint> pinned;
  return pinned;
}

// mktime reloads the zone on every call, and reads the zone file again each time
// when TZ is unset; localtime_r works from the zone loaded once. The zone is loaded
// again only when TZ itself changes.
void followZoneVariable() {
  thread_local std::optional<std::string> seen;
  thread_local bool looked = false;
  const char* zone = std::getenv("TZ");
  if (looked && (zone ? seen && *seen == zone : !seen)) return;
  looked = true;
  seen = zone ? std::optional<std::string>(zone) : std::nullopt;
  ::tzset();
}

std::int64_t offsetAt(std::int64_t instant) {
  const auto t = static_cast<std::time_t>(instant);
  std::tm fields{};
  localtime_r(&t, &fields);
  return fields.tm_gmtoff;
}

// Seconds from the epoch to the calendar fields read as UTC; fields out of range
// roll over into the next larger ones, as with mktime.
std::int64_t fieldsAsUtc(const LocalTime& local) {
  using namespace std::chrono;
  const std::int64_t months = std::int64_t{local.year} * 12 + (local.month - 1);
  const auto yearOf = static_cast<int>(months >= 0 ? months / 12 : (months - 11) / 12);
  const auto monthOf = static_cast<unsigned>(months - std::int64_t{yearOf} * 12 + 1);
  const sys_days firstOfMonth{year{yearOf} / month{monthOf} / day{1}};
  return std::int64_t{firstOfMonth.time_since_epoch().count() + (local.day - 1)} * 86400 +
         std::int64_t{local.hour} * 3600 + std::int64_t{local.minute} * 60 + local.second;
}

std::int64_t throughMktime(const LocalTime& local) {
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

// The one instant whose local reading is the fields, when there is exactly one.
// Offsets are read a day either side; no zone changes its offset twice within two
// days. A local time skipped or repeated by a clock change has none here: mktime
// decides those (a repeated one by the offset of its previous call).
std::optional<std::int64_t> soleInstant(std::int64_t asUtc) {
  const std::int64_t before = offsetAt(asUtc - 86400);
  const std::int64_t after = offsetAt(asUtc + 86400);
  const bool beforeFits = offsetAt(asUtc - before) == before;
  const bool afterFits = before == after ? beforeFits : offsetAt(asUtc - after) == after;
  if (beforeFits && (before == after || !afterFits)) return asUtc - before;
  if (afterFits && !beforeFits) return asUtc - after;
  return std::nullopt;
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
  followZoneVariable();
  const auto whole = std::chrono::floor<seconds>(instant);
  const std::time_t t = static_cast<std::time_t>(whole.time_since_epoch().count());
  std::tm fields{};
  localtime_r(&t, &fields);
  LocalTime local;
  local.year = fields.tm_year + 1900;
  local.month = fields.tm_mon + 1;
  local.day = fields.tm_mday;
  local.hour = fields.tm_hour;
  local.minute = fields.tm_min;
  local.second = fields.tm_sec;
  local.microsecond = static_cast<int>((instant - whole).count());
  local.utcOffsetSeconds = static_cast<int>(fields.tm_gmtoff);
  return local;
}

TimePoint Clock::fromLocal(const LocalTime& local) {
  followZoneVariable();
  const std::optional<std::int64_t> sole = soleInstant(fieldsAsUtc(local));
  const std::int64_t t = sole ? *sole : throughMktime(local);
  return TimePoint{seconds{t}} + std::chrono::microseconds{local.microsecond};
}

}  // namespace voma
