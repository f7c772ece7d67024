/*
 * Turns one ledger entry into values ready for display and writes copies of its attachments to
 * disk. A changed input property or the state's changed signal leads to refresh, which looks the
 * entry up by id, replaces the old values and then emits changed, so readers see one consistent
 * set. saveFile does its own lookup, reads the bytes in a coroutine and answers through
 * saveFinished. Both the state and the model may go away during that read, so the state is held by
 * a weak pointer and the model is watched through its lifetime.
 */
#include "features/ledger/tx_detail_model.h"

#include <QDebug>
#include <QSaveFile>

#include "domain/common/date_text.h"
#include "domain/ledger/tx_detail_rules.h"
#include "domain/money/currencies.h"
#include "features/docs/doc_labels.h"
#include "features/docs/doc_timeline_rows.h"
#include "features/ledger/state_ledger_facts.h"
#include "features/shell/voma_scope.h"
#include "state/owned_task.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "widgets/money_format.h"
#include "widgets/save_target.h"

namespace voma {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QString momentText(TimePoint at, const QString& locale) {
  const std::string tag = locale.toStdString();
  return q(formatDateSkeleton(at, tag, "yMMMd")) + u' ' + q(formatDateSkeleton(at, tag, "Hm"));
}

QString detailTitle(const AppLocalizations& t, TxType type) {
  switch (type) {
    case TxType::transfer: return t.pick("Transfer details", "Детали перевода", "转账详情");
    case TxType::income: return t.pick("Income details", "Детали дохода", "收入详情");
    case TxType::expense: return t.pick("Expense details", "Детали расхода", "支出详情");
  }
  return {};
}

}  // namespace

// Ended before the members are destroyed, so that a save still waiting for its bytes can find out
// at watch.check() that the model is gone.
TxDetailModel::~TxDetailModel() { lifetime_.end(); }

// Refusals emit saveFinished before this call returns, so a caller must be connected beforehand.
void TxDetailModel::saveFile(const QString& fileId, const QUrl& target, const QUrl& folder) {
  const std::optional<Tx> tx = state_ ? state_->ledger().txById(txId_.toStdString()) : std::nullopt;
  if (!tx || !savePathInFolder(target, folder)) {
    emit saveFinished(false);
    return;
  }
  std::optional<TxFile> meta;
  // Only files listed on this entry can be saved; an id from another entry leaves meta empty and
  // is refused.
  for (const TxFile& file : tx->files) {
    if (file.id == fileId.toStdString()) meta = file;
  }
  if (!meta) {
    emit saveFinished(false);
    return;
  }
  // The coroutine gets its own weak pointer, because setState may replace state_ while the bytes
  // are being read. The other values are captured by copy for the same reason: the caller's
  // references may not outlive the call.
  QPointer<AppState> state = state_;
  startOwned(lifetime_.watch(), [this, state, bookId = tx->bookId, meta, target, folder,
                                 watch = lifetime_.watch()]() -> QCoro::Task<> {
    std::optional<Bytes> bytes;
    try {
      if (state) bytes = co_await state->ledger().readTxFileBytes(bookId, meta->id, meta);
    } catch (const std::exception& e) {
      // A failed read is only logged here; bytes stays empty, so the code below reports false.
      qWarning().noquote() << "voma ledger: an attachment could not be read:" << e.what();
    }
    // Must stay ahead of the emit: after the co_await the model may be gone, and nothing above
    // this line in the coroutine touches it.
    watch.check();
    bool ok = false;
    // Checked again as it is written: the folder may have changed while the file was read.
    const std::optional<QString> path = savePathInFolder(target, folder);
    if (bytes && path) {
      // Written whole or not at all: a failed save leaves no half file behind.
      QSaveFile file(*path);
      // The steps run in order and stop at the first failure, so a short write never reaches
      // commit and the target keeps its former content. An empty attachment passes, as 0 bytes
      // written equals its size.
      ok = file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(bytes->data()), static_cast<qint64>(bytes->size())) ==
               static_cast<qint64>(bytes->size()) &&
           file.commit();
    }
    emit saveFinished(ok);
  });
}

TxDetailModel::TxDetailModel(QObject* parent) : QObject(parent) {
  connect(this, &TxDetailModel::inputsChanged, this, &TxDetailModel::refresh);
  setState(VomaScope::state());
}

// The old connection is cut first, or a replaced state would go on refreshing this model. Null is
// allowed and leaves the page with no entry found.
void TxDetailModel::setState(AppState* state) {
  QObject::disconnect(stateConnection_);
  state_ = state;
  if (state) stateConnection_ = connect(state, &AppState::changed, this, &TxDetailModel::refresh);
  refresh();
}

// A note of nothing but white space does not count as a detail.
bool TxDetailModel::hasDetails() const {
  return !categoryPath_.isEmpty() || !member_.isEmpty() || !note_.trimmed().isEmpty() || !files_.isEmpty();
}

void TxDetailModel::refresh() {
  const std::optional<Tx> tx = state_ ? state_->ledger().txById(txId_.toStdString()) : std::nullopt;
  found_ = tx.has_value();
  // The lists must be emptied first, since rows are appended below and would otherwise pile up
  // with each refresh.
  accountLines_.clear();
  noteGrid_.clear();
  files_.clear();
  events_.clear();
  title_ = type_ = categoryPath_ = member_ = note_ = time_ = flowTitle_ = bookId_ = QString();
  canEdit_ = false;
  if (!tx) {
    // Emitted here too, so that a page whose entry has disappeared stops showing its old values.
    emit changed();
    return;
  }
  const AppState& state = *state_;
  // A locale without translations falls back to English wording, while dates and amounts are still
  // formatted with locale_ as given.
  const AppLocalizations& t = lookupAppLocalizations(isSupportedLocale(locale_) ? locale_ : QStringLiteral("en"));
  const StateLedgerFacts facts(state);
  const std::optional<BookDoc> doc = state.docById(tx->docId);
  type_ = q(std::string(txTypeName(tx->type)));
  title_ = doc ? settledTxTitle(t, *doc, tx->type) : detailTitle(t, tx->type);
  // An entry a document posted is changed only through that document.
  canEdit_ = !(tx->docId && !tx->docId->empty()) && state.members().canEditTx(*tx);
  bookId_ = q(tx->bookId);

  // An empty property means that no account opened the page, so it becomes nullopt and not an
  // account with an empty id.
  const std::optional<std::string> openedFrom =
      openedFrom_.isEmpty() ? std::nullopt : std::optional<std::string>(openedFrom_.toStdString());
  for (const DetailAccountLine& line : detailAccountLines(*tx, openedFrom, canLocate_, facts)) {
    QString title = q(line.title);
    // Checked before the title, so a hidden account's name is replaced even if the line carries
    // one.
    if (line.hidden) {
      title = t.pick("Hidden account", "Скрытый счёт", "隐藏账户");
    } else if (title.isEmpty()) {
      title = t.pick("Account", "Счёт", "账户");
    }
    QString amount;
    if (line.amount) {
      amount = formatPlainMoney(*line.amount, locale_, currencyDecimals(line.currency));
      // The plus is added only to signed lines above zero: 100 cents give +1.00 when signed and
      // 1.00 when not.
      if (line.signedAmount && *line.amount > 0) amount.prepend(u'+');
    }
    accountLines_.append(QVariantMap{{"accountId", q(line.accountId)},
                                     {"iconKey", q(line.iconKey)},
                                     {"iconColor", QVariant::fromValue(line.iconColor)},
                                     {"title", title},
                                     {"amount", amount},
                                     {"tappable", line.tappable}});
  }
  time_ = momentText(tx->happenedAt, locale_);
  const Category* category = facts.category(tx->categoryId);
  // The voma:: prefix is needed because the member function of the same name hides the free one;
  // noteGrid below is called the same way.
  if (tx->type != TxType::transfer) categoryPath_ = q(voma::categoryPath(category, facts));
  categoryIcon_ = category && !category->icon.empty() ? q(category->icon) : QStringLiteral("other");
  categoryColor_ = category ? category->color : 0xff6b6560;
  member_ = tx->memberId.empty() ? QString() : q(facts.memberLabel(tx->memberId));
  note_ = q(tx->note);
  if (const auto grid = voma::noteGrid(tx->note)) {
    for (const auto& row : *grid) {
      QStringList cells;
      for (const std::string& cell : row) cells << q(cell);
      noteGrid_.append(cells);
    }
  }
  files_ = fileRows(tx->files);
  // Without events both the heading and the rows stay empty, as cleared above.
  if (doc && !doc->events.empty()) {
    flowTitle_ = docFlowTitle(t, *doc);
    events_ = docTimelineRows(state, t, *doc, locale_);
  }
  emit changed();
}

}  // namespace voma
