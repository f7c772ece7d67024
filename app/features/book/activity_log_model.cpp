/*
 * Lists a book's activity through a list model that separates finding the rows from writing their
 * texts. A notification marks the rows stale and starts a zero timer; its timeout, like the
 * setters, leads to rebuild, which refreshes or replaces the gathering and tells the view either
 * that texts changed or that the list did. data then makes the face of a row on demand and caches
 * it by row number until the next rebuild. The stale flag ties the two halves together: while it
 * is set, no new face is made from the old places.
 */
#include "features/book/activity_log_model.h"

#include <QVariantMap>

#include "domain/access/book_doc.h"
#include "features/book/op_actor_label.h"
#include "features/book/op_amount_figures.h"
#include "features/book/op_record_title.h"
#include "features/book/op_subjects.h"
#include "features/docs/doc_labels.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"

namespace voma {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// One filter of the strip: the scope that setScope takes and its label in three languages.
// filters() keeps the order of the array below.
struct FilterFace {
  const char* scope;
  const char* en;
  const char* ru;
  const char* zh;
};
constexpr FilterFace kFilters[] = {
    {"", "All", "Все", "全部"},           {"tx", "Transactions", "Проводки", "流水"},
    {"book", "Book", "Книга", "账本"},     {"account", "Accounts", "Счета", "账户"},
    {"member", "Members", "Участники", "成员"}, {"doc", "Documents", "Заявки", "单据"},
};

}  // namespace

ActivityLogModel::ActivityLogModel(QObject* parent)
    : QAbstractListModel(parent), follower_(std::make_unique<StateFollower>([this] { rebuildSoon(); })) {
  regather_.setSingleShot(true);
  regather_.setInterval(0);
  connect(&regather_, &QTimer::timeout, this, [this] {
    // A setter may have rebuilt between the notification and this timeout. The flag is clear then,
    // and a second rebuild would do the same work again.
    if (stale_) rebuild();
  });
  // The current book is only the starting choice. A later switch of the current book does not move
  // the log; setBookId does.
  if (const AppState* state = VomaScope::state()) bookId_ = q(state->currentBookId);
  rebuild();
}

ActivityLogModel::~ActivityLogModel() = default;

void ActivityLogModel::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  // filters is notified by this signal too, and its labels depend on the locale.
  emit settingsChanged();
  rebuild();
}

void ActivityLogModel::setBookId(const QString& id) {
  // An empty id is ignored, so the book already chosen stays.
  if (id.isEmpty() || id == bookId_) return;
  bookId_ = id;
  emit settingsChanged();
  rebuild();
}

void ActivityLogModel::setScope(const QString& scope) {
  if (scope == scope_) return;
  scope_ = scope;
  emit settingsChanged();
  rebuild();
}

QVariantList ActivityLogModel::filters() const {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  QVariantList list;
  for (const FilterFace& filter : kFilters) {
    list.append(QVariantMap{{"scope", QString::fromLatin1(filter.scope)},
                            {"label", t.pick(QString::fromUtf8(filter.en), QString::fromUtf8(filter.ru),
                                             QString::fromUtf8(filter.zh))}});
  }
  return list;
}

void ActivityLogModel::rebuildSoon() {
  // Set at once, although the rows wait for the timer: a view that asks for a row in between must
  // not have a face made from an old place.
  stale_ = true;
  // A timer rather than a posted call: input and frames already waiting go first.
  if (!regather_.isActive()) regather_.start();
}

void ActivityLogModel::rebuild() {
  // Cleared before the signals below, because the view answers them by calling data, and faceOf
  // would hand out blank faces while the flag is set.
  stale_ = false;
  // Faces are keyed by row number and written in one locale, so neither a moved row nor a new
  // language may find an old one.
  faces_.clear();
  const AppState* state = VomaScope::state();
  // Without a state the list changes only if it had rows. This has to be read before the gathering
  // is reset on the next line.
  const bool changed = state ? takeRows(*state) : gathering_ && gathering_->rowCount() > 0;
  if (!state) gathering_.reset();
  // The same rows keep the list where the user scrolled it; only their texts are made again.
  if (!changed) {
    // No roles are named, which tells the view that all of them may have changed. An empty list
    // has no valid first or last index to report.
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
    return;
  }
  // The rows were replaced in place, with nothing reading them in between.
  beginResetModel();
  endResetModel();
  // The count property is notified by this signal; the model reset does not reach a property
  // binding.
  emit rowsChanged();
}

// Brings the rows to the state's, in place; true when the rows listed differ.
bool ActivityLogModel::takeRows(const AppState& state) {
  const std::string bookId = bookId_.toStdString();
  const std::string scope = scope_.toStdString();
  // The rows of the same book and filter take in what changed; others are gathered anew.
  if (gathering_ && gathering_->bookId == bookId && gathering_->scope == scope)
    return state.activity().refresh(*gathering_).rowsChanged;
  ActivityGathering fresh = state.activity().gather(bookId, scope);
  // Changing the filter may list the very same rows, and then the view keeps its place. With no
  // earlier gathering, an empty result is no change either.
  const bool changed = gathering_ ? !fresh.listsSameRowsAs(*gathering_) : fresh.rowCount() > 0;
  // Stored even when the rows are the same, because it belongs to the new book and filter, which
  // the next call compares with.
  gathering_ = std::move(fresh);
  return changed;
}

int ActivityLogModel::rowCount(const QModelIndex& parent) const {
  // The list is flat, so a valid parent, which would be a row, has no children.
  return parent.isValid() || !gathering_ ? 0 : static_cast<int>(gathering_->rowCount());
}

QHash<int, QByteArray> ActivityLogModel::roleNames() const {
  return {{TitleRole, "title"}, {DetailRole, "detail"}, {BeforeRole, "before"}, {AfterRole, "after"},
          {ToneRole, "tone"},   {ScopeRole, "scope"},   {SubjectRole, "subject"}, {OpensRole, "opens"}};
}

QVariant ActivityLogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Face& face = faceOf(index.row());
  switch (role) {
    case TitleRole: return face.title;
    case DetailRole: return face.detail;
    case BeforeRole: return face.before;
    case AfterRole: return face.after;
    case ToneRole: return face.tone;
    case ScopeRole: return face.scope;
    case SubjectRole: return face.subject;
    case OpensRole: return face.opens;
    default: return {};
  }
}

// Expects a row below rowCount(), which data has checked, so the gathering exists here. The
// reference returned points into the cache and holds until rebuild clears it; adding further faces
// to an unordered_map does not move the ones it has.
const ActivityLogModel::Face& ActivityLogModel::faceOf(int row) const {
  const auto cached = faces_.find(row);
  if (cached != faces_.end()) return cached->second;
  // Places gathered before the change may point at other rows now: the texts wait
  // for the regathering, a turn of the event loop away.
  static const Face waiting;
  // The blank face is not cached, so the row gets its real texts when it is asked for after the
  // rebuild. Faces cached before the change are still served above.
  if (stale_) return waiting;
  const AppState* state = VomaScope::state();
  Face face = state ? makeFace(*state, gathering_->row(static_cast<std::size_t>(row))) : Face{};
  return faces_.emplace(row, std::move(face)).first->second;
}

// Resolves the entry by trying an operation record, then a document event, then a transaction, and
// fills the face from the first that is found. If none is, the title, detail and tone stay empty.
ActivityLogModel::Face ActivityLogModel::makeFace(const AppState& state, const ActivityEntry& entry) const {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  const std::string bookId = bookId_.toStdString();
  const BookActivity& activity = state.activity();
  const auto detail = [&](const std::string& actorId, const std::optional<std::string>& deviceId, TimePoint at) {
    return opWhoAndWhen(state, t, actorId, bookId, deviceId, at, localeName_);
  };

  Face face;
  face.scope = q(activity.scopeOf(bookId, entry));
  face.subject = q(activity.subjectOf(bookId, entry));
  OpAmounts amounts;
  if (const OpRecord* record = activity.recordOf(bookId, entry)) {
    face.title = opRecordTitle(t, *record);
    face.detail = detail(record->actorId, record->deviceId, record->at);
    // A record carries amounts for both sides of an edit; the two branches below set only an own
    // amount.
    amounts = {record->fromCents, record->toCents, record->fromCurrency, record->toCurrency, {}, {}};
    face.tone = opAmountTone(record->txType);
  } else if (const BookDocEvent* event = activity.eventOf(entry)) {
    const BookDoc& doc = *activity.docOf(entry);
    face.title = docLabel(t, doc) + QStringLiteral(" · ") + docEventLabel(t, q(event->action));
    face.detail = detail(event->actorId, event->deviceId, event->at);
    amounts.ownCents = doc.amountCents;
    face.tone = QStringLiteral("doc:") + q(std::string(bookDocKindName(doc.kind)));
  } else if (const Tx* tx = activity.txOf(entry)) {
    const std::string type(txTypeName(tx->type));
    face.title = opTxKindLabel(t, type);
    // A transaction gives no device here, and its time is when it happened.
    face.detail = detail(tx->memberId, std::nullopt, tx->happenedAt);
    amounts.ownCents = tx->amountCents;
    amounts.ownCurrency = tx->currency;
    face.tone = q(type);
  }
  const OpAmountFigures figures = opAmountFigures(amounts, localeName_);
  face.before = figures.before;
  face.after = figures.after;
  // Worked out from the state as the face is made, so it is renewed with the other texts after a
  // rebuild.
  face.opens = opSubjectExists(state, bookId, face.scope.toStdString(), face.subject.toStdString());
  return face;
}

}  // namespace voma
