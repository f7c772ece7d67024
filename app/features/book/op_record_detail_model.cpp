/*
 * Builds what the record page shows from four inputs: language, book, scope and subject. A changed
 * input, or a call from the state follower, leads to the same full rebuild, which throws away the
 * old results and reads the current state again. The entry's card and the subject's heading
 * exclude each other, with the scope deciding which is filled, while the records are listed in
 * either case. Views learn of new content through the one changed signal at the end.
 */
#include "features/book/op_record_detail_model.h"

#include <QStringList>

#include "features/book/op_actor_label.h"
#include "features/book/op_amount_figures.h"
#include "features/book/op_change_lines.h"
#include "features/book/op_record_title.h"
#include "features/book/op_subjects.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/activity/book_activity.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "state/setup/book_setup.h"
#include "widgets/money_format.h"
#include "domain/money/currencies.h"

namespace voma {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Empty both for a missing id and for one the state does not know, so the caller can leave the
// part out.
QString accountName(const AppState& state, const std::optional<std::string>& accountId) {
  if (!accountId || accountId->empty()) return {};
  const std::optional<Account> account = state.account(*accountId);
  return account ? q(state.setup().accountTitle(*account, false)) : QString();
}

// The entry's type, then its accounts, category, note and time in one line.
QVariantMap txCardOf(const AppState& state, const AppLocalizations& t, const Tx& tx, const QString& locale) {
  // Parts that are empty are left out, so the separator never stands next to a gap; the time is
  // added without a test and ends the line.
  QStringList parts;
  for (const QString& part : {accountName(state, tx.accountId), accountName(state, tx.toAccountId)}) {
    if (!part.isEmpty()) parts << part;
  }
  if (const std::optional<Category> category = state.category(tx.categoryId); category && !category->name.empty())
    parts << q(category->name);
  if (const QString note = q(tx.note).trimmed(); !note.isEmpty()) parts << note;
  parts << opDayAndTime(tx.happenedAt, locale);
  const std::string type(txTypeName(tx.type));
  // Stored amounts carry no direction here: an expense of 1250 cents is shown as -1250, while
  // income and transfers keep their sign.
  const std::int64_t signedCents = tx.type == TxType::expense ? -tx.amountCents : tx.amountCents;
  return {{"txId", q(tx.id)},
          {"type", opTxKindLabel(t, type)},
          {"tone", q(type)},
          {"line", parts.join(QStringLiteral(" · "))},
          {"amount", formatPlainMoney(signedCents, locale, currencyDecimals(tx.currency))}};
}

}  // namespace

OpRecordDetailModel::OpRecordDetailModel(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {}

// Defined here because the header only forward-declares StateFollower, and unique_ptr needs the
// complete type to delete it.
OpRecordDetailModel::~OpRecordDetailModel() = default;

// Inputs may be set in any order, as each real change rebuilds from all four. An equal value stops
// here, so a binding that writes back what it read causes no further rebuild or signal.
void OpRecordDetailModel::setInput(QString& field, const QString& value) {
  if (field == value) return;
  field = value;
  rebuild();
}

void OpRecordDetailModel::setLocaleName(const QString& name) { setInput(localeName_, name); }
void OpRecordDetailModel::setBookId(const QString& id) { setInput(bookId_, id); }
void OpRecordDetailModel::setScope(const QString& scope) { setInput(scope_, scope); }
void OpRecordDetailModel::setSubjectId(const QString& id) { setInput(subjectId_, id); }

void OpRecordDetailModel::rebuild() {
  // Cleared before the early return, so a missing state or an empty book id leaves nothing of the
  // previous subject on the page.
  txCard_.clear();
  subjectTitle_.clear();
  records_.clear();
  const AppState* state = VomaScope::state();
  if (!state || bookId_.isEmpty()) {
    emit changed();
    return;
  }
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  const std::string bookId = bookId_.toStdString();
  const std::string scope = scope_.toStdString();
  const std::string subject = subjectId_.toStdString();
  if (scope == "tx") {
    const std::optional<Tx> tx = state->ledger().txById(subject);
    // An entry found under this id but belonging to another book leaves the card empty.
    if (tx && tx->bookId == bookId) txCard_ = txCardOf(*state, t, *tx, localeName_);
  } else {
    subjectTitle_ = opSubjectTitle(*state, bookId, scope, subject);
  }
  for (const OpRecord& record : state->activity().recordsOf(bookId, scope, subject)) {
    const OpAmountFigures figures = opAmountFigures(
        {record.fromCents, record.toCents, record.fromCurrency, record.toCurrency, {}, {}}, localeName_);
    records_.append(QVariantMap{{"id", q(record.id)},
                                {"title", opRecordTitle(t, record)},
                                {"before", figures.before},
                                {"after", figures.after},
                                {"tone", opAmountTone(record.txType)},
                                {"lines", opChangeLines(t, record.text, localeName_, scope)},
                                {"detail", opWhoAndWhen(*state, t, record.actorId, bookId, record.deviceId, record.at,
                                                        localeName_)}});
  }
  emit changed();
}

}  // namespace voma
