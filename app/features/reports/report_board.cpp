/*
 * Prepares the figures and texts of a report for one year, or one month of it, in one language.
 * The setters ignore unchanged values and otherwise call rebuild(), as does the follower.
 * rebuild() reads the current book and replaces the stored totals and slices together, then emits
 * changed. The titles and labels are not stored but made on each call from the same year, month
 * and locale.
 */
#include "features/reports/report_board.h"

#include <chrono>
#include <optional>

#include "domain/common/clock.h"
#include "domain/common/date_text.h"
#include "domain/figures/calendar_range.h"
#include "features/reports/report_slices.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "widgets/money_format.h"
#include "state/figures/book_figures.h"

namespace voma {
namespace {

// Adds up the full ranking, before reportSlices() arranges it for the chart.
std::int64_t sumOf(const std::vector<CategorySlice>& rank) {
  std::int64_t total = 0;
  for (const auto& slice : rank) total += slice.cents;
  return total;
}

// Goes through the slices twice, because each percentage needs the sum of them all first. Cents
// are passed on as double, which holds whole numbers exactly up to 2 to the power of 53.
QVariantList sliceList(const std::vector<CategorySlice>& slices, const QString& locale) {
  std::int64_t pie = 0;
  for (const auto& slice : slices) pie += slice.cents;
  QVariantList list;
  for (const auto& slice : slices) {
    list.append(QVariantMap{{"id", QString::fromStdString(slice.id)},
                            {"name", QString::fromStdString(slice.name)},
                            {"icon", QString::fromStdString(slice.icon)},
                            {"color", static_cast<double>(slice.color)},
                            {"cents", static_cast<double>(slice.cents)},
                            {"count", slice.count},
                            {"percent", slicePercentText(slice.cents, pie)},
                            {"amount", formatPlainMoney(slice.cents, locale)}});
  }
  return list;
}

bool chinese(const QString& locale) { return languageCodeOf(locale) == QLatin1String("zh"); }

// The day only completes the date, since the formats used here show no day. The month must be 1 to
// 12, so callers deal with 0, the whole year, beforehand.
std::chrono::year_month_day firstOf(int year, int month) {
  return std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} / std::chrono::day{1};
}

}  // namespace

ReportBoard::ReportBoard(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  // Starts on the current month by the local date, not on the whole year. Both values are set
  // before the first rebuild() reads them.
  const auto today = localDateOf(Clock::now());
  year_ = static_cast<int>(today.year());
  month_ = static_cast<int>(static_cast<unsigned>(today.month()));
  rebuild();
}

ReportBoard::~ReportBoard() = default;

void ReportBoard::setLocaleName(const QString& name) {
  // An unsupported name is ignored and the previous language stays.
  if (name == localeName_ || !isSupportedLocale(name)) return;
  localeName_ = name;
  rebuild();
}

void ReportBoard::setYear(int year) {
  if (year == year_) return;
  year_ = year;
  rebuild();
}

void ReportBoard::setMonth(int month) {
  // 0 is a valid choice and means the whole year.
  if (month == month_ || month < 0 || month > 12) return;
  month_ = month;
  rebuild();
}

void ReportBoard::rebuild() {
  AppState* state = VomaScope::state();
  const AppLocalizations& texts = lookupAppLocalizations(localeName_);
  // Without a loaded state or a current book everything is reset, so the figures of a book just
  // closed do not stay on screen.
  if (state && state->bookById(state->currentBookId)) {
    const std::optional<int> month = month_ == 0 ? std::nullopt : std::optional<int>(month_);
    const auto expense = state->figures().categoryRank(month, TxType::expense, year_);
    const auto income = state->figures().categoryRank(month, TxType::income, year_);
    expenseTotal_ = static_cast<double>(sumOf(expense));
    incomeTotal_ = static_cast<double>(sumOf(income));
    const auto corporate = state->figures().corpPaymentCents(month, year_);
    // Kept apart from the amount, so that no figure at all can be told from a figure of zero.
    hasCorporate_ = corporate.has_value();
    corporateTotal_ = static_cast<double>(corporate.value_or(0));
    canSeeBalance_ = state->members().canSeeBalance();
    const QString uncategorized = texts.pick("Uncategorized", "Без категории", "未分类");
    const QString other = texts.pick("Other", "Другое", "其他");
    expenseSlices_ = sliceList(reportSlices(expense, uncategorized, other), localeName_);
    incomeSlices_ = sliceList(reportSlices(income, uncategorized, other), localeName_);
  } else {
    expenseTotal_ = incomeTotal_ = corporateTotal_ = 0;
    hasCorporate_ = canSeeBalance_ = false;
    expenseSlices_.clear();
    incomeSlices_.clear();
  }
  // Sent after every rebuild, even with equal figures, because the texts depend on the year, month
  // and locale as well.
  emit changed();
}

QString ReportBoard::yearText(const QString& localeName, int year) {
  return QString::number(year) + (chinese(localeName) ? QStringLiteral("年") : QString());
}

QString ReportBoard::periodLabel() const {
  if (month_ == 0) return yearText(localeName_, year_);
  return QString::fromStdString(formatDateSkeleton(firstOf(year_, month_), localeName_.toStdString(), "yMMMM"));
}

QString ReportBoard::chartMonth() const {
  // Chinese uses the number with a suffix, so March gives 3月份 and the expense title reads 3月份支出图表.
  if (chinese(localeName_)) return QString::number(month_) + QStringLiteral("月份");
  return QString::fromStdString(formatDateSkeleton(firstOf(year_, month_), localeName_.toStdString(), "MMMM"));
}

QString ReportBoard::expenseTitle() const {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  const QString y = QString::number(year_);
  // The whole sentence is written out for each language, as word order differs: for 2024 it is
  // "2024 expenses" in English but "Расходы за 2024 год" in Russian.
  if (month_ == 0) return t.pick(y + " expenses", "Расходы за " + y + " год", y + "年支出图表");
  const QString m = chartMonth();
  return t.pick(m + " expenses", "Расходы за " + m, m + "支出图表");
}

QString ReportBoard::incomeTitle() const {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  const QString y = QString::number(year_);
  if (month_ == 0) return t.pick(y + " income", "Доходы за " + y + " год", y + "年收入图表");
  const QString m = chartMonth();
  return t.pick(m + " income", "Доходы за " + m, m + "收入图表");
}

QStringList ReportBoard::shortMonthNames(const QString& localeName) {
  QStringList names;
  // The year 2001 is only a filler, as the format shows the month alone. The names come out in
  // calendar order, so March is at index 2.
  for (int month = 1; month <= 12; ++month)
    names.append(QString::fromStdString(formatDateSkeleton(firstOf(2001, month), localeName.toStdString(), "MMM")));
  return names;
}

}  // namespace voma
