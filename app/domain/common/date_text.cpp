#include "domain/common/date_text.h"

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>
#include <utility>

namespace voma {
namespace {

// One formatter per locale and skeleton, per thread: building them is slow.
icu::SimpleDateFormat* formatterFor(std::string_view locale, std::string_view skeleton) {
  thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<icu::SimpleDateFormat>> cache;
  auto key = std::make_pair(std::string(locale), std::string(skeleton));
  for (char& c : key.first) {
    if (c == '-') c = '_';
  }
  auto found = cache.find(key);
  if (found != cache.end()) return found->second.get();
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale icuLocale(key.first.c_str());
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icuLocale, status));
  if (U_FAILURE(status)) return nullptr;
  const icu::UnicodeString pattern =
      generator->getBestPattern(icu::UnicodeString::fromUTF8(key.second), status);
  if (U_FAILURE(status)) return nullptr;
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
  if (U_FAILURE(status)) return nullptr;
  // The fields are local already (see below): the formatter must not shift them.
  format->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/GMT"));
  return cache.emplace(std::move(key), std::move(format)).first->second.get();
}

// The calendar fields written as if they were UTC: the clock, not ICU, decides
// the time zone, so that both agree everywhere.
std::string formatFields(std::string_view locale, std::string_view skeleton, int year, int month, int day, int hour,
                         int minute, int second) {
  icu::SimpleDateFormat* format = formatterFor(locale, skeleton);
  if (!format) return {};
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone("Etc/GMT"), status);
  calendar.clear();
  calendar.set(year, month - 1, day, hour, minute, second);
  const UDate when = calendar.getTime(status);
  if (U_FAILURE(status)) return {};
  icu::UnicodeString text;
  format->format(when, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string formatDateSkeleton(TimePoint instant, std::string_view locale, std::string_view skeleton) {
  const LocalTime local = Clock::toLocal(instant);
  return formatFields(locale, skeleton, local.year, local.month, local.day, local.hour, local.minute, local.second);
}

std::string formatDateSkeleton(std::chrono::year_month_day day, std::string_view locale, std::string_view skeleton) {
  return formatFields(locale, skeleton, static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
                      static_cast<int>(static_cast<unsigned>(day.day())), 12, 0, 0);
}

}  // namespace voma
