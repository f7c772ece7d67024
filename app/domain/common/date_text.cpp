/*
 * Writes dates through formatters cached per thread. Both public formatting functions reduce their
 * input to calendar fields, and formatFields then finds or makes the formatter for the locale and
 * skeleton. makeDateFormats fills a separate cache by the same path, and takeDateFormats merges it
 * into the calling thread's cache. An ICU failure while formatting gives an empty string.
 */
#include "domain/common/date_text.h"

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>
#include <utility>

namespace voma {

// A locale's pattern generator and the formatters made with it, by locale and skeleton.
struct MadeDateFormats::Kept {
  // The keys are locales as localeKey writes them. A raw tag with "-" would miss the existing
  // entries.
  std::map<std::string, std::unique_ptr<icu::DateTimePatternGenerator>> generators;
  std::map<std::pair<std::string, std::string>, std::unique_ptr<icu::SimpleDateFormat>> formats;
};

namespace {

using Kept = MadeDateFormats::Kept;

// Building them is slow: each thread keeps its own.
Kept& threadFormats() {
  thread_local Kept kept;
  return kept;
}

// "zh-CN" and "zh_CN" become one key, so they share their generator and formatters.
std::string localeKey(std::string_view locale) {
  std::string key(locale);
  for (char& c : key) {
    if (c == '-') c = '_';
  }
  return key;
}

// The cache owns the returned generator. A failure returns null and stores nothing, so a later
// call tries again.
icu::DateTimePatternGenerator* generatorIn(Kept& kept, const std::string& locale) {
  const auto found = kept.generators.find(locale);
  if (found != kept.generators.end()) return found->second.get();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icu::Locale(locale.c_str()), status));
  if (U_FAILURE(status)) return nullptr;
  return kept.generators.emplace(locale, std::move(generator)).first->second.get();
}

// The returned pointer stays valid as long as the cache holds the entry, and nothing here erases
// or replaces one. A second skeleton of the same locale reuses the generator and only adds a
// formatter.
icu::SimpleDateFormat* formatIn(Kept& kept, const std::string& locale, std::string_view skeleton) {
  auto key = std::make_pair(locale, std::string(skeleton));
  const auto found = kept.formats.find(key);
  if (found != kept.formats.end()) return found->second.get();
  icu::DateTimePatternGenerator* generator = generatorIn(kept, locale);
  if (!generator) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(key.second), status);
  if (U_FAILURE(status)) return nullptr;
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, icu::Locale(locale.c_str()), status);
  if (U_FAILURE(status)) return nullptr;
  // The fields are local already (see below): the formatter must not shift them.
  format->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/GMT"));
  // The key is moved only now, because the pattern look-up above still reads the skeleton from it.
  return kept.formats.emplace(std::move(key), std::move(format)).first->second.get();
}

// The calendar fields written as if they were UTC: the clock, not ICU, decides
// the time zone, so that both agree everywhere.
std::string formatFields(std::string_view locale, std::string_view skeleton, int year, int month, int day, int hour,
                         int minute, int second) {
  icu::SimpleDateFormat* format = formatIn(threadFormats(), localeKey(locale), skeleton);
  if (!format) return {};
  UErrorCode status = U_ZERO_ERROR;
  // The calendar takes ownership of the zone, so it must not be deleted here. It has to be the
  // same zone as the formatter's, or the printed hour and perhaps the day would shift.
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

// The special members are defined here, where Kept is complete: the header only declares it, and
// unique_ptr needs the full type to delete it.
MadeDateFormats::MadeDateFormats() : kept_(std::make_unique<Kept>()) {}
MadeDateFormats::MadeDateFormats(MadeDateFormats&&) noexcept = default;
MadeDateFormats& MadeDateFormats::operator=(MadeDateFormats&&) noexcept = default;
MadeDateFormats::~MadeDateFormats() = default;

MadeDateFormats makeDateFormats(std::string_view locale, const std::vector<std::string>& skeletons) {
  MadeDateFormats made;
  const std::string key = localeKey(locale);
  // The pointer is not needed, only the entry left in the cache. A skeleton that fails leaves
  // none, and the thread that takes the formatters tries it again on first use.
  for (const std::string& skeleton : skeletons) (void)formatIn(*made.kept_, key, skeleton);
  return made;
}

void takeDateFormats(MadeDateFormats made) {
  // An object that was moved from holds no cache.
  if (!made.kept_) return;
  Kept& kept = threadFormats();
  // Merging moves over only the entries whose key is not yet present. The thread's own formatters
  // stay in place, and the duplicates are destroyed with the argument.
  kept.generators.merge(made.kept_->generators);
  kept.formats.merge(made.kept_->formats);
}

// The clock converts first, so an instant that reads 23:30 locally is also written as 23:30, on
// the local day.
std::string formatDateSkeleton(TimePoint instant, std::string_view locale, std::string_view skeleton) {
  const LocalTime local = Clock::toLocal(instant);
  return formatFields(locale, skeleton, local.year, local.month, local.day, local.hour, local.minute, local.second);
}

// A bare day has no time, so noon stands in; a skeleton that asks for hours would show 12.
std::string formatDateSkeleton(std::chrono::year_month_day day, std::string_view locale, std::string_view skeleton) {
  return formatFields(locale, skeleton, static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
                      static_cast<int>(static_cast<unsigned>(day.day())), 12, 0, 0);
}

}  // namespace voma
