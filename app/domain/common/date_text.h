#pragma once
// Dates and times written by the locale's own pattern for a skeleton ("yMMMd",
// "Hm", "MMMEd", ...): an instant in the device's local time as the clock converts
// it, or a calendar day. The locale tag may use "_" or "-" ("zh_CN", "en-US"); an
// unknown one falls back to ICU's root patterns.
#include <chrono>
#include <string>
#include <string_view>

#include "domain/common/clock.h"

namespace voma {

std::string formatDateSkeleton(TimePoint instant, std::string_view locale, std::string_view skeleton);
std::string formatDateSkeleton(std::chrono::year_month_day day, std::string_view locale, std::string_view skeleton);

}  // namespace voma
