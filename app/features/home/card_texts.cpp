/*
 * Builds the words and figures shown on the home cards in English, Russian or Chinese. Fixed texts
 * go through the three-way pick of the localizations, while date ranges go by the language tag and
 * come from locale skeletons or, for most Chinese ranges, from zero-padded numbers put together
 * here. The rank helpers turn amounts into a percent text and a bar length. No function keeps
 * state, so a caller asks again when the language changes.
 */
#include "features/home/card_texts.h"

#include <cmath>

#include "domain/common/date_text.h"

namespace voma {
namespace {

const QString kSpanHintEn = QStringLiteral("Mix this week, this month, and this year. Pick at least one.");
const QString kSpanHintRu = QStringLiteral("Неделя, месяц и год — любая комбинация, минимум один.");
const QString kSpanHintZh = QStringLiteral("本周、本月、本年可任意组合，至少勾一项");

QString skeleton(const QString& localeTag, const char* pattern, std::chrono::year_month_day day) {
  return QString::fromStdString(formatDateSkeleton(day, localeTag.toStdString(), pattern));
}

// Pads to two digits with zeros, so 3 gives 03 and 12 stays 12.
QString twoDigits(unsigned value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

QString cardTitle(const AppLocalizations& t, DashCardType type) {
  switch (type) {
    case DashCardType::periodFlow: return t.pick("Income & expense", "Доходы и расходы", "收支概览");
    case DashCardType::monthDailyChart: return t.pick("Monthly trend", "Динамика месяца", "本月收支趋势");
    case DashCardType::monthIncomeRank: return t.pick("Income this month", "Доходы месяца", "本月收入");
    case DashCardType::monthExpenseRank:
      return t.pick("Expense by category", "Расходы по категориям", "本月各分类支出排行");
    case DashCardType::netWorth: return t.pick("Visible net worth", "Видимый капитал", "净资产");
    case DashCardType::receivable: return t.pick("Receivable", "Дебиторка", "应收");
    case DashCardType::payable: return t.pick("Payable", "Кредиторка", "应付");
  }
  // Reached only by a value outside the listed cases; with no default label, the compiler can warn
  // when a new card type has no title.
  return {};
}

QString cardHint(const AppLocalizations& t, DashCardType type) {
  switch (type) {
    case DashCardType::periodFlow: return t.pick(kSpanHintEn, kSpanHintRu, kSpanHintZh);
    case DashCardType::monthDailyChart:
      return t.pick("Income and expense by day. Tap a date.", "Доходы и расходы по дням. Нажмите дату.",
                    "按日看收入和支出走势，可点选日期");
    case DashCardType::monthIncomeRank:
      return t.pick("This month's income ranked by category, expandable",
                    "Доходы месяца по категориям, можно развернуть", "按分类看本月收入，可展开全部");
    case DashCardType::monthExpenseRank:
      return t.pick("This month's expenses ranked by category, expandable",
                    "Расходы месяца по категориям, можно развернуть", "按分类看本月支出，可展开全部");
    case DashCardType::netWorth:
      return t.pick("Net worth from account balances, converted to the book currency",
                    "Капитал по остаткам счетов в валюте книги", "各账户余额折合后的净资产");
    case DashCardType::receivable:
      return t.pick("What others owe you on liability and receivable accounts, expandable",
                    "Сколько вам должны по обязательствам и дебиторке, можно развернуть",
                    "负债和债权账户里别人欠的，可展开全部");
    case DashCardType::payable:
      return t.pick("What you owe on liability and receivable accounts, expandable",
                    "Сколько вы должны по обязательствам и дебиторке, можно развернуть",
                    "负债和债权账户里我欠的，可展开全部");
  }
  return {};
}

QString periodLabel(const AppLocalizations& t, DashPeriod period) {
  switch (period) {
    case DashPeriod::today: return t.pick("Today", "Сегодня", "今日");
    case DashPeriod::week: return t.pick("This week", "Неделя", "本周");
    case DashPeriod::month: return t.pick("This month", "Месяц", "本月");
    case DashPeriod::year: return t.pick("This year", "Год", "本年");
  }
  return {};
}

QString periodRangeText(const QString& localeTag, DashPeriod period, TimeRange range) {
  const bool chinese = languageCodeOf(localeTag) == QLatin1String("zh");
  const auto start = localDateOf(range.start);
  // A year or a month is named by its start alone; the end of the range is not looked at.
  if (period == DashPeriod::year) return skeleton(localeTag, "y", start);
  if (period == DashPeriod::month) {
    if (chinese) return twoDigits(static_cast<unsigned>(start.month())) + QStringLiteral("月");
    return skeleton(localeTag, "MMM", start);
  }
  // The range ends at the first moment after it, so one day is taken off: a week ending at the
  // start of Mar 9 shows Mar 8 as its last day. Week and today both come this way.
  const auto last = localDateOf(range.end - std::chrono::hours(24));
  if (chinese) {
    const auto md = [](std::chrono::year_month_day d) {
      return twoDigits(static_cast<unsigned>(d.month())) + QStringLiteral("月") +
             twoDigits(static_cast<unsigned>(d.day())) + QStringLiteral("日");
    };
    return md(start) + QStringLiteral("—") + md(last);
  }
  return skeleton(localeTag, "MMMd", start) + QStringLiteral(" – ") + skeleton(localeTag, "MMMd", last);
}

QString rankShareText(std::int64_t amount, std::int64_t total) {
  // The share is rounded to whole hundredths of a percent before it is split, so a carry reaches
  // the whole part: 2 of 3 gives 6667, shown as 66.67%. A zero total gives 0.00% instead of a
  // division by zero.
  const std::int64_t hundredths =
      total == 0 ? 0 : std::llround(static_cast<double>(amount) / static_cast<double>(total) * 100.0 * 100.0);
  return QStringLiteral("%1.%2%  •  ").arg(hundredths / 100).arg(std::abs(hundredths % 100), 2, 10, QLatin1Char('0'));
}

double rankBarFraction(std::int64_t amount, std::int64_t top) {
  // An amount of 50 under a top of 200 fills 0.25. The result is not clamped, so an amount above
  // top gives more than 1.
  if (top <= 0) return 0;
  return static_cast<double>(amount) / static_cast<double>(top);
}

}  // namespace voma
