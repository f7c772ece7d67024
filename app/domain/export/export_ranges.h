#pragma once
// The export's preset date ranges and its size text.
#include <cstdint>
#include <string>

#include "domain/common/clock.h"

namespace voma {

// [start, end) between local midnights: whole calendar days across daylight-saving changes.
struct ExportRange {
  TimePoint start{};
  TimePoint end{};
  bool operator==(const ExportRange&) const = default;
};

// Monday to the next Monday.
ExportRange exportWeekRange(TimePoint moment);
ExportRange exportMonthRange(TimePoint moment);
ExportRange exportYearRange(TimePoint moment);

// "300.0 MB" below 1 GiB, else "1.0 GB".
std::string exportSizeText(std::int64_t bytes);

}  // namespace voma
