/*
 * Holds the choices of the export page and derives the texts it shows from them. A new range just
 * replaces range_ and emits changed, while a new language, book or selection goes through
 * rebuild(), which counts the filters again from the app state; the follower is given the same
 * function. An absent selection stands for everything offered, and effectiveSelection() turns it
 * into ids. The setters of the range, the switches and the filters do nothing while busy_ is set.
 */
#include "features/export/book_export.h"

#include <QThreadPool>

#include "features/export/export_groups.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "state/app_state.h"
#include "l10n/app_localizations.h"
#include "l10n/export_labels.h"

namespace voma {
namespace {

QDate dateOf(const ExportDay& day) { return QDate(day.year, day.month, day.day); }
ExportDay dayOf(const QDate& date) { return {date.year(), date.month(), date.day()}; }

// 5 March 2024 gives 3/5/2024 in English, 05.03.2024 in Russian and 2024/3/5 in Chinese.
QString shortDate(const QDate& date, const QString& localeName) {
  const AppLocalizations& t = lookupAppLocalizations(localeName);
  return date.toString(t.pick(QStringLiteral("M/d/yyyy"), QStringLiteral("dd.MM.yyyy"), QStringLiteral("yyyy/M/d")));
}

}  // namespace

BookExport::BookExport(QObject* parent)
    : QObject(parent),
      pool_(std::make_unique<QThreadPool>()),
      follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  // With one thread, a new build queues behind an earlier one that is still stopping.
  pool_->setMaxThreadCount(1);
  // Must agree with the initial preset_ of 1, the month.
  range_ = exportMonthRange(Clock::now());
  rebuild();
}

BookExport::~BookExport() {
  // life_ ends before the waiter is resumed, so the unwinding run finds the page gone and skips
  // endRun(). The stop flag is set before waitForDone(), which would otherwise sit through the
  // whole build.
  life_.end();
  if (workerStop_) *workerStop_ = true;
  runLife_.reset();
  // A run waiting for an answer unwinds without touching the page.
  if (auto waiter = std::exchange(replyWaiter_, {})) waiter.resume();
  pool_->waitForDone();
}

void BookExport::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  rebuild();
}

void BookExport::setBookId(const QString& id) {
  if (id == bookId_) return;
  bookId_ = id;
  rebuild();
}

QDate BookExport::firstDay() const { return dateOf(exportDayOf(range_.start)); }
QDate BookExport::lastDay() const { return dateOf(exportLastDay(range_.end)); }
QDateTime BookExport::firstDayAtNoon() const { return QDateTime(firstDay(), QTime(12, 0)); }
QDateTime BookExport::lastDayAtNoon() const { return QDateTime(lastDay(), QTime(12, 0)); }

QString BookExport::rangeText() const {
  return shortDate(firstDay(), localeName_) + QStringLiteral(" - ") + shortDate(lastDay(), localeName_);
}

QStringList BookExport::filterValues() const { return filterValues_; }

QVariantMap BookExport::labels() const {
  const ExportLabels& texts = exportLabelsFor(localeName_);
  return {{"exportAttachments", texts.exportAttachments}, {"exportAttachmentsHint", texts.exportAttachmentsHint}};
}

void BookExport::setImages(bool on) {
  if (busy_ || on == images_) return;
  images_ = on;
  emit changed();
}

void BookExport::setAttachments(bool on) {
  if (busy_ || on == attachments_) return;
  attachments_ = on;
  emit changed();
}

void BookExport::setPreset(int preset) {
  if (busy_) return;
  const TimePoint now = Clock::now();
  switch (preset) {
    case 0: range_ = exportYearRange(now); break;
    case 1: range_ = exportMonthRange(now); break;
    case 2: range_ = exportWeekRange(now); break;
    // An unknown preset leaves range and preset_ as they were; 3 is set only by setCustomRange().
    default: return;
  }
  preset_ = preset;
  emit changed();
}

void BookExport::setCustomDays(const QDateTime& first, const QDateTime& last) {
  // The local day counts, not the one in the value's own zone: 22:00 UTC on 4 March is 5 March at
  // UTC+3.
  setCustomRange(first.toLocalTime().date(), last.toLocalTime().date());
}

void BookExport::setCustomRange(const QDate& first, const QDate& last) {
  // One single day is a valid range; a reversed pair is ignored, not swapped.
  if (busy_ || !first.isValid() || !last.isValid() || last < first) return;
  range_ = exportDaysRange(dayOf(first), dayOf(last));
  preset_ = 3;
  emit changed();
}

std::vector<ExportPickGroup> BookExport::groupsOf(Filter filter) const {
  const AppState* state = VomaScope::state();
  const std::string id = book();
  if (!state || id.empty()) return {};
  switch (filter) {
    case Filter::expense: return exportCategoryGroups(*state, id, TxType::expense, localeName_);
    case Filter::income: return exportCategoryGroups(*state, id, TxType::income, localeName_);
    case Filter::account: return exportAccountGroups(*state, id, localeName_);
    case Filter::member: return exportMemberGroups(*state, id, localeName_);
  }
  return {};
}

ExportIdSet BookExport::effectiveSelection(Filter filter) const {
  const auto& chosen = selections_[static_cast<int>(filter)];
  // An explicit empty set picks nothing, unlike an absent one, which follows whatever the groups
  // offer at the time of the call.
  return chosen ? *chosen : exportPickAll(groupsOf(filter));
}

void BookExport::choose(Filter filter, ExportIdSet ids) {
  if (busy_) return;
  selections_[static_cast<int>(filter)] = std::move(ids);
  rebuild();
}

std::string BookExport::book() const {
  if (!bookId_.isEmpty()) return bookId_.toStdString();
  const AppState* state = VomaScope::state();
  return state ? state->currentBookId : std::string();
}

void BookExport::rebuild() {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  filterValues_.clear();
  for (const Filter filter : {Filter::expense, Filter::income, Filter::account, Filter::member}) {
    const ExportPickCount count = exportPickCount(selections_[static_cast<int>(filter)], groupsOf(filter));
    // The order of the loop is the order of the page's rows. Two picked out of five reads "2 of
    // 5".
    filterValues_ << (count.all() ? t.pick(QStringLiteral("All"), QStringLiteral("Все"), QStringLiteral("全部"))
                                  : t.pick(QStringLiteral("%1 of %2"), QStringLiteral("Выбрано %1 из %2"),
                                           QStringLiteral("已选 %1/%2"))
                                        .arg(count.picked)
                                        .arg(count.total));
  }
  emit changed();
}

}  // namespace voma
