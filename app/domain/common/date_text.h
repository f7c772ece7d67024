#pragma once
// Dates and times written by the locale's own pattern for a skeleton ("yMMMd",
// "Hm", "MMMEd", ...): an instant in the device's local time as the clock converts
// it, or a calendar day. The locale tag may use "_" or "-" ("zh_CN", "en-US"); an
// unknown one falls back to ICU's root patterns.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/clock.h"

namespace voma {

std::string formatDateSkeleton(TimePoint instant, std::string_view locale, std::string_view skeleton);
std::string formatDateSkeleton(std::chrono::year_month_day day, std::string_view locale, std::string_view skeleton);

// Each thread keeps the formatters it wrote dates with. Making them (the locale's
// pattern generator above all) takes milliseconds that a process would pay with
// its first screen of dates; they can be made ahead on a worker instead and then
// handed to the thread that writes the dates, which owns them from then on.
class MadeDateFormats {
 public:
  MadeDateFormats();
  MadeDateFormats(MadeDateFormats&&) noexcept;
  MadeDateFormats& operator=(MadeDateFormats&&) noexcept;
  ~MadeDateFormats();

  struct Kept;

 private:
  friend MadeDateFormats makeDateFormats(std::string_view, const std::vector<std::string>&);
  friend void takeDateFormats(MadeDateFormats);
  std::unique_ptr<Kept> kept_;
};

// The formatters of the locale for these skeletons, made on the calling thread
// for another one to take.
MadeDateFormats makeDateFormats(std::string_view locale, const std::vector<std::string>& skeletons);
// The calling thread keeps the formatters made elsewhere that it has not made itself.
void takeDateFormats(MadeDateFormats made);

}  // namespace voma
