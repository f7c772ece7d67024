/*
 * Collects what the sync status page shows and carries out its manual sync runs. A rebuild reads
 * the book's activity once, derives the label, the time line and the item list from that one
 * reading, and announces the change at the end. It runs at construction and again whenever the
 * follower calls back. A manual run goes its own way: startRun returns a number at once and the
 * result arrives later through runEnded with the same number.
 */
#include "features/home/sync_status_board.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <optional>

#include "features/home/sync_fail_labels.h"
#include "features/home/sync_status_rules.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "state/app_state.h"
#include "state/pending.h"

namespace voma {
namespace {

QStringList qList(const std::vector<std::string>& keys) {
  QStringList list;
  for (const auto& key : keys) list.append(QString::fromStdString(key));
  return list;
}

}  // namespace

SyncTimeText syncTimeText(const QString& localeName, const QString& prefix, std::optional<std::int64_t> millis) {
  const AppLocalizations& t = lookupAppLocalizations(localeName);
  if (!millis) {
    const QString none = t.pick("No record yet", "Пока нет данных", "暂无记录");
    return {none, none};
  }
  const QLocale locale(localeName);
  // The stored time counts from the UTC epoch; it is made local because it is compared with the
  // local date below.
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(*millis).toLocalTime();
  const QDate today = QDateTime::currentDateTime().date();
  QString day;
  // Days are compared by calendar date and not by hours passed: a sync at 23:50 read at 00:10 is
  // already "Yesterday".
  if (when.date() == today) day = t.pick("Today", "Сегодня", "今天");
  else if (when.date() == today.addDays(-1)) day = t.pick("Yesterday", "Вчера", "昨天");
  else day = locale.toString(when.date(), QLocale::ShortFormat);
  const QString time = when.time().toString(QStringLiteral("HH:mm"));
  const QString line = (prefix.isEmpty() ? QString() : prefix + QLatin1Char(' ')) + day + QLatin1Char(' ') + time;
  return {line, locale.toString(when.date(), QLocale::LongFormat) + QLatin1Char(' ') + time};
}

SyncActivityReading readSyncActivity(const AppState* state, const std::string& book) {
  SyncActivityReading reading;
  const SyncStatusSource* status = state ? state->syncStatus() : nullptr;
  if (status) {
    reading.activity.visible = status->isSyncVisible(book);
    reading.activity.lastError = status->syncErrorOf(book);
    reading.pending = qList(status->pendingSyncKeys(book));
    reading.notice = status->syncFailOf(book);
    reading.lastSync = status->lastSyncOf(book);
  }
  // The flags are derived from the fields just read, so they agree with them. Without a state or
  // status source the fields stay empty and the flags false.
  reading.activity.hasPending = !reading.pending.isEmpty();
  reading.activity.hasFailNotice = reading.notice.has_value();
  reading.activity.hasLastSync = reading.lastSync.has_value();
  return reading;
}

SyncStatusBoard::SyncStatusBoard(QObject* parent)
    : BookSyncFace(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  rebuild();
}

// Defined here because the header only declares StateFollower, and unique_ptr needs the complete
// type to delete it.
SyncStatusBoard::~SyncStatusBoard() = default;

void SyncStatusBoard::rebuild() {
  AppState* state = VomaScope::state();
  const AppLocalizations& t = lookupAppLocalizations(localeName());
  const std::string book = shownBook(state);
  const Book* shown = state ? state->bookById(book) : nullptr;
  cloudBook_ = shown && shown->mode != BookMode::local;
  const SyncActivityReading reading = readSyncActivity(state, book);
  const SyncActivity& activity = reading.activity;
  const QStringList& pending = reading.pending;
  const std::optional<SyncFailNotice>& notice = reading.notice;
  const std::optional<std::int64_t>& lastSync = reading.lastSync;
  syncVisible_ = activity.visible;
  showActivity(activity);
  // The label is compared as text, so these words must stay the same as the label of a synced book
  // in each language. If they differ, the "Last synced" prefix appears beside a label that already
  // says so.
  const bool synced = label() == t.pick("Synced", "Синхронизировано", "已同步");
  const auto time = syncTimeText(localeName(), synced ? QString() : t.pick("Last synced", "Последняя синхронизация", "上次同步"),
                                 lastSync);
  lastSyncLine_ = time.line;
  lastSyncTooltip_ = time.tooltip;
  const bool hasError = activity.lastError && !activity.lastError->empty();
  cardTooltip_ = hasError ? syncStatusText(t, activity.lastError) : label();

  QStringList keys = pending;
  if (notice) {
    // The check uses the notice's own book id. If that book is gone, the list becomes empty,
    // pending keys included.
    const bool bookExists = state && state->bookById(notice->bookId);
    keys = visibleSyncFailKeys(bookExists, pending, qList(notice->keys));
  }
  items_.clear();
  if (state) {
    for (const QString& key : keys) {
      const SyncFailLabel item = describeSyncFail(*state, t, key, book);
      // QML numbers are doubles, so the cents are converted; whole numbers stay exact up to 2^53.
      items_.append(QVariantMap{{"key", key},
                                {"title", item.title},
                                {"detail", item.detail},
                                {"hasAmount", item.hasAmount},
                                {"cents", static_cast<double>(item.cents)},
                                {"currency", item.currency},
                                {"colorOf", item.colorOf},
                                {"colorKind", item.colorKind}});
    }
  }
  // Emitted last, so that a view reading the properties on this signal gets the new values
  // together.
  emit changed();
}

QString SyncStatusBoard::statusText(const QString& word) const {
  return syncStatusText(lookupAppLocalizations(localeName()), word.toStdString());
}

int SyncStatusBoard::startRun() {
  const int run = ++runs_;
  // The board or the state may be destroyed while the run is suspended, so both are held by
  // guarded pointers. The book id is copied for the same run, which keeps its book even if another
  // one is shown meanwhile.
  QPointer<AppState> state(VomaScope::state());
  QPointer<SyncStatusBoard> self(this);
  const std::string book = shownBook(state);
  Pending::start([state, self, run, book]() -> QCoro::Task<> {
    // Starts as a failed connection, so a run that finds no state ends as a failure and not as a
    // success.
    SyncRunOutcome outcome = connectFailure();
    try {
      if (state) outcome = co_await state->syncBook(book);
    } catch (const std::exception& e) {
      outcome.status = e.what();
    }
    if (!self) co_return;
    const bool success = !outcome.status && !outcome.removed;
    // A book that was removed without a status word is reported with the text for "missing".
    emit self->runEnded(run, success, outcome.pushedCount,
                        success ? QString() : self->statusText(QString::fromStdString(outcome.status.value_or("missing"))));
  });
  return run;
}

}  // namespace voma
