#pragma once
// A calendar date written the way a locale writes a date skeleton ("MMMd",
// "yMMMM", "MMM", "y"…), through ICU's pattern generator.
#include <chrono>
#include <string>
#include <string_view>

namespace voma {

// The locale tag may use "_" or "-" ("zh_CN", "en-US"); an unknown one falls back
// to ICU's root patterns.
std::string formatDateSkeleton(std::string_view localeTag, std::string_view skeleton,
                               std::chrono::year_month_day date);

}  // namespace voma
