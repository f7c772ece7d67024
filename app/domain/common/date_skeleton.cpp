/*
 * Formats one calendar date by letting ICU turn the skeleton into a locale pattern and then
 * applying that pattern. The locale, generator, formatter and calendar are built anew on each
 * call, so calls share no state here. An ICU failure at a checked step gives an empty string.
 */
#include "domain/common/date_skeleton.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace voma {

std::string formatDateSkeleton(std::string_view localeTag, std::string_view skeleton,
                               std::chrono::year_month_day date) {
  std::string tag(localeTag);
  for (char& c : tag) {
    if (c == '-') c = '_';
  }
  const icu::Locale locale(tag.c_str());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return {};
  // The skeleton only names the wanted fields; the locale decides their order and separators. For
  // US English "MMMd" becomes "MMM d", as in "Mar 5".
  const auto pattern = generator->getBestPattern(
      icu::UnicodeString::fromUTF8(icu::StringPiece(skeleton.data(), static_cast<int32_t>(skeleton.size()))), status);
  if (U_FAILURE(status)) return {};
  icu::SimpleDateFormat format(pattern, locale, status);
  if (U_FAILURE(status)) return {};
  // The date is formatted at noon in UTC so that no zone shift moves it to another day.
  std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
  format.setTimeZone(*utc);
  icu::GregorianCalendar calendar(*utc, locale, status);
  // A new calendar holds the current time; clearing it also drops the milliseconds, which the call
  // below does not set.
  calendar.clear();
  // ICU counts months from 0, so March is passed as 2.
  calendar.set(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())) - 1,
               static_cast<int>(static_cast<unsigned>(date.day())), 12, 0, 0);
  const UDate when = calendar.getTime(status);
  if (U_FAILURE(status)) return {};
  icu::UnicodeString text;
  format.format(when, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace voma
