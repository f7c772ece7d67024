/*
 * Copies a file to a time-stamped name in its own folder. The copy itself tests whether a name is
 * free, and a number is added for each further try. The loop ends with the path of a finished copy
 * or with an exception.
 */
#include "domain/common/damaged_copy.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace voma {
namespace {

// Flooring to days splits the clock reading into a date and the time since midnight, giving text
// such as 20240305T070809Z.
std::string utcStamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto today = floor<days>(now);
  const year_month_day date{today};
  const hh_mm_ss time{floor<seconds>(now - today)};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace

std::filesystem::path keepDamagedCopy(const std::filesystem::path& file) {
  // The stamp is taken once, so all numbered names of one call share it.
  const std::string stem = file.filename().string() + ".damaged-" + utcStamp();
  for (int attempt = 1;; ++attempt) {
    std::filesystem::path copy = file.parent_path() / (attempt == 1 ? stem : stem + "-" + std::to_string(attempt));
    // Without overwrite options the copy fails on an existing target: the name is taken.
    std::error_code error;
    if (std::filesystem::copy_file(file, copy, std::filesystem::copy_options::none, error)) return copy;
    // When the target is absent after a failed copy, a taken name was not the cause, and another
    // number would not help.
    if (!std::filesystem::exists(copy)) {
      throw std::filesystem::filesystem_error("voma keep damaged copy", file, copy, error);
    }
  }
}

}  // namespace voma
