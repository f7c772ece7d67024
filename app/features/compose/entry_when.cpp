/*
 * Works out the time stored with an entry and the label shown for its day. Both go through local
 * calendar fields, so that "today" and the time of day are those on the user's clock. The caller
 * supplies now, which keeps the results repeatable for given inputs and a given time zone.
 */
#include "features/compose/entry_when.h"

#include <chrono>

#include "l10n/app_localizations.h"

namespace voma {
namespace {

// Days between the local calendar dates of two instants. Counted on the calendar,
// not in hours: a day with a clock change is 23 or 25 hours long.
long long calendarDaysBetween(TimePoint from, TimePoint to) {
  // sys_days serves here as a plain day count over local dates. From 23:50 on 31 December to 00:10
  // on 1 January is one day, though only 20 minutes pass.
  const auto dayOf = [](TimePoint at) {
    const LocalTime local = Clock::toLocal(at);
    return std::chrono::sys_days(std::chrono::year(local.year) / std::chrono::month(static_cast<unsigned>(local.month)) /
                                 std::chrono::day(static_cast<unsigned>(local.day)));
  };
  return (dayOf(to) - dayOf(from)).count();
}

QString relativeWord(long long offset, const AppLocalizations& t) {
  switch (offset) {
    case 0:
      return t.pick("Today", "Сегодня", "今天");
    case 1:
      return t.pick("Tomorrow", "Завтра", "明天");
    case 2:
      return t.pick("In 2 days", "Послезавтра", "后天");
    case -1:
      return t.pick("Yesterday", "Вчера", "昨天");
    case -2:
      return t.pick("2 days ago", "Позавчера", "前天");
    default:
      return {};
  }
}

}  // namespace

// A day picked as 14 March without a time, saved on 16 March at 09:05:30, is stored as 14 March
// 09:05:30.
TimePoint entryTimeAtSave(std::optional<TimePoint> picked, bool hasTime, TimePoint now) {
  if (!picked) return now;
  if (hasTime) return *picked;
  LocalTime day = Clock::toLocal(*picked);
  const LocalTime clock = Clock::toLocal(now);
  day.hour = clock.hour;
  day.minute = clock.minute;
  day.second = clock.second;
  day.microsecond = 0;
  return Clock::fromLocal(day);
}

QString entryDateLabel(TimePoint day, bool hasTime, TimePoint now, const AppLocalizations& t) {
  const LocalTime local = Clock::toLocal(day);
  QString monthDay;
  if (t.localeName == QLatin1String("ru")) {
    monthDay = QStringLiteral("%1.%2").arg(local.day).arg(local.month);
  } else if (t.localeName == QLatin1String("zh")) {
    monthDay = QStringLiteral("%1月%2日").arg(local.month).arg(local.day);
  } else {
    monthDay = QStringLiteral("%1/%2").arg(local.month).arg(local.day);
  }
  // Counted from now to the day, so later days are positive. Beyond two days either way the word
  // is empty and the date stands alone.
  const QString word = relativeWord(calendarDaysBetween(now, day), t);
  QString label = word.isEmpty() ? monthDay : word + QLatin1Char(' ') + monthDay;
  if (hasTime) {
    // Hour and minute are padded to two digits, so five past nine reads 09:05.
    label += QStringLiteral(" %1:%2").arg(local.hour, 2, 10, QLatin1Char('0')).arg(local.minute, 2, 10, QLatin1Char('0'));
  }
  return label;
}

}  // namespace voma
