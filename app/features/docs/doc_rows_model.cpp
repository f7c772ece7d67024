#include "features/docs/doc_rows_model.h"

#include <algorithm>

#include "domain/common/date_text.h"
#include "domain/money/currencies.h"
#include "features/docs/doc_inbox_lists.h"
#include "features/docs/doc_labels.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "widgets/money_format.h"

namespace voma {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QString rowAmountCode(const BookDoc& doc, const AppState& state) {
  return docAmountCode(doc.toAccountId ? state.account(*doc.toAccountId) : std::nullopt,
                       q(state.book().baseCurrency), doc.kind);
}

}  // namespace

void DocRowsModel::reset(std::vector<Row> rows, const QString& localeName) {
  const bool countMoves = rows.size() != rows_.size();
  beginResetModel();
  rows_ = std::move(rows);
  localeName_ = localeName;
  places_.clear();
  if (const AppState* state = VomaScope::state()) {
    const std::vector<BookDoc>& docs = state->bookDocs();
    for (std::size_t i = 0; i < docs.size(); ++i) places_[docs[i].id] = i;
  }
  endResetModel();
  if (countMoves) emit countChanged();
}

QStringList DocRowsModel::docIds() const {
  QStringList ids;
  for (const Row& row : rows_) {
    if (!row.isHint()) ids.append(q(row.docId));
  }
  return ids;
}

int DocRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant DocRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  if (role == sectionRole) return row.section;
  if (role == isHintRole) return row.isHint();
  if (row.isHint()) return hintData(row.hint, role);
  const AppState* state = VomaScope::state();
  const BookDoc* doc = state ? docOf(row, *state) : nullptr;
  return doc ? docData(*doc, role, *state) : QVariant();
}

const BookDoc* DocRowsModel::docOf(const Row& row, const AppState& state) const {
  const std::vector<BookDoc>& docs = state.bookDocs();
  const auto place = places_.find(row.docId);
  if (place != places_.end() && place->second < docs.size() && docs[place->second].id == row.docId) {
    return &docs[place->second];
  }
  // The state changed since the reset, which follows at its notification.
  const auto found = std::find_if(docs.begin(), docs.end(), [&](const BookDoc& d) { return d.id == row.docId; });
  return found == docs.end() ? nullptr : &*found;
}

QVariant DocRowsModel::hintData(const TodoHint& hint, int role) const {
  if (role != titleRole) return {};
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  return docPushKindLabel(t, hint.kind).value_or(t.pick("Waiting for me", "Ждёт меня", "待我处理"));
}

QVariant DocRowsModel::docData(const BookDoc& doc, int role, const AppState& state) const {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  switch (role) {
    case docIdRole:
      return q(doc.id);
    case titleRole:
      return q(state.members().memberLabel(state.members().person(doc.applicantId))) + QStringLiteral("·") +
             docLabel(t, doc);
    case statusRole:
      return q(std::string(bookDocStatusName(doc.status)));
    case fileCountRole:
      return static_cast<int>(doc.files.size());
    case codeRole:
      return rowAmountCode(doc, state);
    case amountRole:
      return formatPlainMoney(doc.amountCents, localeName_,
                              currencyDecimals(rowAmountCode(doc, state).toStdString()));
    case kindRole:
      return q(std::string(bookDocKindName(doc.kind)));
    case reasonRole:
      return q(docReasonPreview(doc.reason));
    case timeRole: {
      const std::string tag = localeName_.toStdString();
      const TimePoint at = docLastHandled(doc);
      return q(formatDateSkeleton(at, tag, "yMMMd")) + u' ' + q(formatDateSkeleton(at, tag, "Hm"));
    }
    case hasApplicantRole:
      return state.members().person(doc.applicantId).has_value();
    case applicantColorRole: {
      const std::optional<Person> person = state.members().person(doc.applicantId);
      return QVariant::fromValue(static_cast<qint64>(person ? person->color : 0xFF6B6560));
    }
    case applicantIconRole: {
      const std::optional<Person> person = state.members().person(doc.applicantId);
      return person && !person->icon.empty() ? q(person->icon) : QStringLiteral("user");
    }
    default:
      return {};
  }
}

QHash<int, QByteArray> DocRowsModel::roleNames() const {
  return {{sectionRole, "section"},     {isHintRole, "isHint"},
          {docIdRole, "docId"},         {titleRole, "title"},
          {statusRole, "status"},       {fileCountRole, "fileCount"},
          {codeRole, "code"},           {amountRole, "amountText"},
          {kindRole, "kind"},           {reasonRole, "reason"},
          {timeRole, "timeText"},       {applicantColorRole, "applicantColor"},
          {applicantIconRole, "applicantIcon"}, {hasApplicantRole, "hasApplicant"}};
}

}  // namespace voma
