/*
 * Computes the local week, month or year around a moment as a range from midnight to the midnight
 * after its last day, and formats byte counts.
 */
#include "domain/export/export_ranges.h"

#include <chrono>
#include <cstdio>

namespace voma {
namespace {

TimePoint midnight(int year, int month, int day) {
  LocalTime local;
  local.year = year, local.month = month, local.day = day;
  return Clock::fromLocal(local);
}

}  // namespace

ExportRange exportWeekRange(TimePoint moment) {
  const LocalTime local = Clock::toLocal(moment);
  using namespace std::chrono;
  const weekday day{sys_days{std::chrono::year{local.year} / local.month / local.day}};
  const int back = static_cast<int>(day.iso_encoding()) - 1;  // Monday 1 ... Sunday 7
  // The day may fall outside the month, and Clock::fromLocal has to carry it over: Wednesday 1
  // January gives day -1, meaning 30 December.
  return {midnight(local.year, local.month, local.day - back), midnight(local.year, local.month, local.day - back + 7)};
}

ExportRange exportMonthRange(TimePoint moment) {
  // In December the month becomes 13, which relies on the same carrying over.
  const LocalTime local = Clock::toLocal(moment);
  return {midnight(local.year, local.month, 1), midnight(local.year, local.month + 1, 1)};
}

ExportRange exportYearRange(TimePoint moment) {
  const LocalTime local = Clock::toLocal(moment);
  return {midnight(local.year, 1, 1), midnight(local.year + 1, 1, 1)};
}

std::string exportSizeText(std::int64_t bytes) {
  constexpr double kMiB = 1048576.0, kGiB = 1073741824.0;
  char text[48];
  const auto value = static_cast<double>(bytes);
  // The unit is chosen before rounding, so one byte under a GiB prints as "1024.0 MB".
  if (value < kGiB) {
    std::snprintf(text, sizeof text, "%.1f MB", value / kMiB);
  } else {
    std::snprintf(text, sizeof text, "%.1f GB", value / kGiB);
  }
  return text;
}

}  // namespace voma
