#pragma once
// Dates and times written by the locale's own pattern for a skeleton ("yMMMd",
// "Hm", "MMMEd", ...), in the device's local time as the clock converts it.
#include <string>
#include <string_view>

#include "domain/common/clock.h"

namespace voma {

std::string formatDateSkeleton(TimePoint instant, std::string_view locale, std::string_view skeleton);

}  // namespace voma
