/*
 * Words and dates for the ledger come from two sources: short fixed words are picked from an
 * English, Russian and Chinese triple, while dates outside Chinese are formatted from a skeleton
 * pattern. Chinese dates are mostly assembled by hand from local calendar numbers, so that a
 * number and its unit can be handed over apart. Nothing is kept between calls, so each result
 * depends only on its arguments and the local time conversion.
 */
#include "features/ledger/ledger_texts.h"

#include "domain/common/date_text.h"
#include "l10n/app_localizations.h"

namespace voma {
namespace {

QString skeleton(TimePoint instant, const QString& locale, const char* pattern) {
  return QString::fromStdString(formatDateSkeleton(instant, locale.toStdString(), pattern));
}

std::string s(const QString& text) { return text.toStdString(); }

}  // namespace

LedgerTexts ledgerTextsFor(const QString& locale) {
  // A locale the app has no words for falls back to English before the lookup.
  const AppLocalizations& t = lookupAppLocalizations(isSupportedLocale(locale) ? locale : QStringLiteral("en"));
  LedgerTexts texts;
  texts.transfer = s(t.pick("Transfer", "Перевод", "转账"));
  texts.accounts = s(t.pick("Accounts", "Счета", "账户"));
  texts.ungrouped = s(t.pick("Ungrouped", "Без группы", "未分组"));
  texts.expense = s(t.pick("Expense", "Расход", "支出"));
  texts.income = s(t.pick("Income", "Доход", "收入"));
  texts.reimburse = s(t.pick("Reimburse", "Возмещение", "报销"));
  texts.advance = s(t.pick("Advance", "Аванс", "请款"));
  texts.payment = s(t.pick("Payment", "Платёж", "付款"));
  texts.collect = s(t.pick("Collect", "Взыскание", "要账"));
  return texts;
}

PeriodTitle periodTitle(LedgerGrain grain, TimePoint start, const QString& locale) {
  // A prefix test, so regional variants such as "zh_TW" take the Chinese layout too.
  const bool zh = locale.startsWith(QLatin1String("zh"));
  const LocalTime local = Clock::toLocal(start);
  const QString year = QString::number(local.year);
  switch (grain) {
    case LedgerGrain::day:
      // 5 March 2024 gives "5", "日" and "2024年3月".
      if (zh) return {QString::number(local.day), QStringLiteral("日"), QStringLiteral("%1年%2月").arg(year).arg(local.month)};
      return {skeleton(start, locale, "d"), {}, skeleton(start, locale, "yMMM")};
    case LedgerGrain::week: {
      // The ISO week year can differ from the calendar year at its edges: 30 December 2024 falls
      // in week 1 of 2025, so the second line reads 2025.
      const auto [weekYear, week] = isoWeekOf({local.year, local.month, local.day});
      const AppLocalizations& t = lookupAppLocalizations(isSupportedLocale(locale) ? locale : QStringLiteral("en"));
      return {QString::number(week), t.pick("wk", "нед.", "周"), QString::number(weekYear)};
    }
    case LedgerGrain::month:
      if (zh) return {QString::number(local.month), QStringLiteral("月"), year};
      return {skeleton(start, locale, "MMM"), {}, year};
    case LedgerGrain::year: return {year, {}, {}};
  }
  return {};
}

QString dayHeadText(std::optional<LedgerGrain> grain, TimePoint day, const QString& locale) {
  if (!locale.startsWith(QLatin1String("zh"))) return skeleton(day, locale, "MMMEd");
  const LocalTime local = Clock::toLocal(day);
  const QString weekday = skeleton(day, locale, "E");
  if (!grain) {
    // Both numbers are padded to two digits, so 5 March starts with "03月05日"; the forms below
    // leave them unpadded.
    return QStringLiteral("%1月%2日 %3")
        .arg(local.month, 2, 10, QLatin1Char('0'))
        .arg(local.day, 2, 10, QLatin1Char('0'))
        .arg(weekday);
  }
  if (*grain == LedgerGrain::month) return QStringLiteral("%1日 %2").arg(local.day).arg(weekday);
  return QStringLiteral("%1月%2日 %3").arg(local.month).arg(local.day).arg(weekday);
}

}  // namespace voma
