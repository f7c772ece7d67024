// The save path of the entry sheet: checks, attachments, the state's answer, the
// fees of a directly posted transfer, the notices, and deleting an edited entry.
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <set>

#include "domain/amounts/amount_expr.h"
#include "domain/common/white_space.h"
#include "features/compose/compose_sheet.h"
#include "features/compose/entry_check.h"
#include "features/compose/entry_when.h"
#include "features/compose/saved_notice.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "state/owned_task.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

// Carries the filled form to the ledger. save starts commit, which holds saving_ around commitNow;
// that settles a pending formula, sends new documents to submitDoc, and otherwise checks the form,
// stores the attachments and then updates or adds the entry. Attachments are stored before the
// entry exists, so a later refusal has to drop the fresh ones. The sheet can close during a
// co_await, so code after one tests its LifeWatch or works from copies. Deleting takes a path of
// its own through mayDelete.
constexpr std::int64_t kMaxAttachmentBytes = 8'388'608;
constexpr int kSavedNoticeMs = 3000;

QString tooLarge(const AppLocalizations& t) { return t.pick("File is too large", "Файл слишком большой", "文件太大"); }

// Gathers one text in the three interface languages, picked by a pointer to the field.
// transferFeeCategory passes these sets along with the current names, so a fee category named in
// another language can be recognised.
std::set<std::string> feeNames(QString AppLocalizations::*field) {
  std::set<std::string> names;
  for (const char* language : {"zh", "en", "ru"}) {
    names.insert((lookupAppLocalizations(QString::fromLatin1(language)).*field).toStdString());
  }
  return names;
}

// Removes files a save stored and no entry will carry. Needs nothing of the sheet,
// so that it also runs for a sheet that closed during its save.
void dropStoredFiles(const QPointer<AppState>& state, const std::string& bookId, const std::vector<TxFile>& files) {
  if (!state || files.empty()) return;
  state->trackWrite(Pending::start([state, bookId, files]() -> QCoro::Task<> {
    // The state is tested again because this body may run after the outer test has gone stale.
    if (state) co_await state->ledger().dropTxFiles(bookId, files);
  }));
}

}  // namespace

void ComposeSheet::failure(const QString& text) { emit notice(text, QStringLiteral("failure"), 2000); }

// For a sheet that is still open. Code that finds the sheet closed calls dropStoredFiles with
// copies taken before the wait, since the members can no longer be read.
void ComposeSheet::dropFresh(const std::vector<TxFile>& fresh) {
  if (state_) dropStoredFiles(state_, state_->currentBookId, fresh);
}

void ComposeSheet::save(bool again) {
  startOwned(lifetime_.watch(), [this, again]() -> QCoro::Task<> {
    const LifeWatch alive = lifetime_.watch();
    const bool saved = co_await commit(again);
    alive.check();
    // Emitted for a refused save as well as a successful one, but not when commit throws.
    emit finished(saved);
  });
}

QCoro::Task<bool> ComposeSheet::commit(bool again) {
  // A second save during the first ends here without a notice, so one form is not sent twice.
  if (saving_) co_return false;
  const LifeWatch alive = lifetime_.watch();
  saving_ = true;
  emit changed();
  bool saved = false;
  try {
    saved = co_await commitNow(again);
  } catch (...) {
    // Members are reset only if the sheet still exists; the exception goes on to the caller in
    // both cases.
    if (alive.alive()) {
      saving_ = false;
      emit changed();
    }
    throw;
  }
  alive.check();
  // A new entry that went out keeps the sheet busy while it is sent: until the
  // form is cleared for the next entry or the sheet closes.
  saving_ = saved && !editing();
  emit changed();
  co_return saved;
}

// commitNow calls this first so that a formula still open on the pad, such as 12+3, is worked out
// before the amount is read.
void ComposeSheet::evaluatePendingFormula() {
  refreshPair();
  amounts_.finishRate();
  if (amounts_.padEquals()) {
    amounts_.equals();
    emit changed();
  }
}

// No value means that both legs share one currency; an empty string means that there are two and
// the incoming amount is blank. checkEntry receives that difference.
std::optional<std::string> ComposeSheet::incomingExpr() const {
  if (!legPair().cross) return std::nullopt;
  return amounts_.toAmountExpr();
}

QCoro::Task<bool> ComposeSheet::commitNow(bool again) {
  const LifeWatch alive = lifetime_.watch();
  if (!state_) co_return false;
  evaluatePendingFormula();
  // Only a new application goes to submitDoc. An edited entry stays on this path, where
  // editedFromDoc tells the check that it came from a document.
  if (docKind_ && !editing()) co_return co_await submitDoc(again);
  AppState& s = *state_;
  const std::optional<Tx> edited = editedTx();
  const bool isTransfer = type_ == TxType::transfer;

  EntryCheckInputs in;
  in.editing = editing();
  in.editedExists = edited.has_value();
  in.editedFromDoc = edited && edited->docId && !edited->docId->empty();
  in.mayWrite = s.members().canWrite();
  in.mayEdit = edited && s.members().canEditTx(*edited);
  in.type = type_;
  in.amountExpr = amounts_.amountExpr();
  in.currency = currencyOf(accountId_);
  in.incomingExpr = incomingExpr();
  in.toCurrency = currencyOf(toAccountId_);
  in.accountId = accountId_;
  in.toAccountId = toAccountId_;
  in.categoryIsLeafOfType = categoryId_ && isLeafCategory(*categoryId_, type_);
  // The destination is passed for transfers only, because toAccountId_ may still hold a choice
  // made before the type was changed.
  in.blockedByCrypto = !editing() && accountId_ &&
                       s.ledger().approvalBlockedByCrypto(type_, *accountId_, isTransfer ? toAccountId_ : std::nullopt);
  const EntryCheck check = checkEntry(in);
  if (check.refusal != EntryRefusal::none) {
    failure(refusalText(check.refusal, texts()));
    co_return false;
  }

  const std::optional<SaveFiles> files = co_await filesForSave();
  alive.check();
  if (!files) co_return false;
  if (!state_) co_return false;

  const TimePoint at = entryTimeAtSave(when_, hasTime_, Clock::now());
  const std::string note(trimWhiteSpace(note_.toStdString()));
  // A transfer carries no category, even if categoryId_ still holds one from another type.
  const std::optional<std::string> category = isTransfer ? std::nullopt : categoryId_;

  if (edited) {
    TxEdit edit;
    edit.id = edited->id;
    edit.accountId = *accountId_;
    edit.amountCents = check.amountUnits;
    edit.categoryId = category;
    // Both this flag and toAmountCents come from check.incomingUnits and so agree: without an
    // incoming amount the flag is true and the amount is empty.
    edit.noIncoming = !check.incomingUnits.has_value();
    edit.files = files->files;
    edit.happenedAt = at;
    edit.memberId = memberId_;
    edit.note = note;
    edit.toAccountId = isTransfer ? toAccountId_ : std::nullopt;
    edit.toAmountCents = check.incomingUnits;
    edit.type = type_;
    // A refused edit drops the files stored by this save; those the entry already carried are not
    // in fresh and stay.
    if (!s.ledger().updateTx(edit)) {
      dropFresh(files->fresh);
      failure(refusalText(EntryRefusal::postedDocEdit, texts()));
      co_return false;
    }
    emit notice(savedNotice({type_, check.amountUnits, in.currency.value_or(""), check.incomingUnits,
                             in.toCurrency.value_or("")},
                            texts()),
                QStringLiteral("success"), kSavedNoticeMs);
    sharedReleased_ = true;
    sharedFiles_.clear();
    emit closeRequested(false);
    co_return true;
  }

  // The fees take one of two ways. A transfer that waits for approval carries them in its extras;
  // one posted at once gets them afterwards as separate expenses from postTransferFees.
  const bool needsApproval = isTransfer && s.ledger().txNeedsApproval(type_);
  TxExtras extras;
  if (needsApproval && amounts_.feesOn()) {
    // Copied before the wait, as the members cannot be read if the sheet closes while the category
    // is made.
    const QPointer<AppState> state = state_;
    const std::string bookId = s.currentBookId;
    extras.feeCategoryId = co_await transferFeeCategory();
    if (!alive.alive()) {
      // Closed before the entry went out: its stored files go with it.
      dropStoredFiles(state, bookId, files->fresh);
      alive.check();
    }
    extras.feeOutCents = amounts_.feeCents(FeeSide::out);
    extras.feeInCents = amounts_.feeCents(FeeSide::in);
  }
  extras.files = files->files;
  extras.memberId = memberId_;
  extras.note = note;
  extras.toAccountId = isTransfer ? toAccountId_ : std::nullopt;
  extras.toAmountCents = check.incomingUnits;
  // A state that went away during the waits is treated as a denial, so addTx is not called through
  // the stale reference.
  const PostTxResult result = state_ ? s.ledger().addTx(*accountId_, check.amountUnits, category, at, type_, extras)
                                     : PostTxResult::denied;
  if (result == PostTxResult::denied) {
    dropFresh(files->fresh);
    failure(refusalText(EntryRefusal::viewer, texts()));
    co_return false;
  }
  if (result == PostTxResult::pending) {
    emit notice(texts().pick("Submitted, waiting", "Отправлено, ждём", "已提交，等待处理"), QStringLiteral("info"), 2000);
  } else {
    if (isTransfer) {
      // The fees follow the transfer and share its time. A pending transfer does not come here, so
      // its fees are not posted twice.
      co_await postTransferFees(at);
      alive.check();
    }
    emit notice(savedNotice({type_, check.amountUnits, in.currency.value_or(""), check.incomingUnits,
                             in.toCurrency.value_or("")},
                            texts()),
                QStringLiteral("success"), kSavedNoticeMs);
  }
  afterSent(again, result == PostTxResult::pending ? AiPostMark::submitted : AiPostMark::posted);
  co_return true;
}

// Returns two lists: files is all the entry will carry, fresh is the part stored by this call,
// which the caller must drop if the entry is refused. An empty result means that the notice was
// given and the fresh files were dropped.
QCoro::Task<std::optional<ComposeSheet::SaveFiles>> ComposeSheet::filesForSave() {
  const LifeWatch alive = lifetime_.watch();
  const QPointer<AppState> state = state_;
  SaveFiles out;
  const std::string bookId = state_->currentBookId;
  // A copy: the list may change while a file is being stored.
  const std::vector<ComposeFile> attached = files_;
  for (const ComposeFile& file : attached) {
    // Already stored and without a local copy: the id is reused and nothing is uploaded, so the
    // file is not listed as fresh.
    if (!file.fileId.empty() && file.localPath.empty()) {
      out.files.push_back({file.fileId, file.name, file.size, file.mime});
      continue;
    }
    if (file.localPath.empty()) continue;
    QFile source(QString::fromStdString(file.localPath));
    std::optional<TxFile> stored;
    // The size is tested before reading, so an oversized file is not loaded into memory: 8388608
    // bytes pass, one more leaves stored empty.
    if (source.size() <= kMaxAttachmentBytes && source.open(QIODevice::ReadOnly)) {
      const QByteArray data = source.readAll();
      Bytes bytes(data.begin(), data.end());
      stored = co_await storeFile(bookId, std::move(bytes), file.mime, file.name);
      if (!alive.alive()) {
        // The sheet closed while the file was stored: this save ends here, and
        // nothing it stored may stay behind.
        if (stored) out.fresh.push_back(*stored);
        dropStoredFiles(state, bookId, out.fresh);
        alive.check();
      }
    }
    // One failure cancels the whole save: if the third of three files fails, the first two are
    // dropped as well.
    if (!stored) {
      failure(tooLarge(texts()));
      dropFresh(out.fresh);
      co_return std::nullopt;
    }
    out.fresh.push_back(*stored);
    out.files.push_back(*stored);
  }
  co_return out;
}

// The parameters are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<std::optional<TxFile>> ComposeSheet::storeFile(std::string bookId, Bytes bytes, std::string mime,
                                                           std::string name) {
  co_return co_await state_->ledger().saveTxFile(std::move(bookId), std::move(bytes), std::move(mime), std::move(name));
}

QCoro::Task<std::optional<std::string>> ComposeSheet::transferFeeCategory() {
  const AppLocalizations& t = texts();
  co_return co_await state_->setup().ensureTransferFeeCategory(t.feeCategoryChild.toStdString(),
                                                       feeNames(&AppLocalizations::feeCategoryChild),
                                                       t.feeCategoryParent.toStdString(),
                                                       feeNames(&AppLocalizations::feeCategoryParent));
}

QCoro::Task<> ComposeSheet::postTransferFees(TimePoint at) {
  if (!amounts_.feesOn() || !state_) co_return;
  const std::int64_t out = amounts_.feeCents(FeeSide::out);
  const std::int64_t in = amounts_.feeCents(FeeSide::in);
  // Nothing to post, so the wait for a fee category is skipped as well.
  if (out <= 0 && in <= 0) co_return;
  // The transfer has been posted, so its fees are posted too, also when the sheet
  // closes while the fee category is made: after the wait only these copies are used.
  const QPointer<AppState> state = state_;
  const std::optional<std::string> from = accountId_;
  const std::optional<std::string> to = toAccountId_;
  TxExtras extras;
  extras.memberId = memberId_;
  const std::optional<std::string> category = co_await transferFeeCategory();
  if (!state) co_return;
  // Up to two expenses are added, one on the source account and one on the destination: 150 out
  // and 0 in give a single expense of 150 on the source.
  if (out > 0 && from) state->ledger().addTx(*from, out, category, at, TxType::expense, extras);
  if (in > 0 && to) state->ledger().addTx(*to, in, category, at, TxType::expense, extras);
}

bool ComposeSheet::mayDelete() {
  const std::optional<Tx> tx = editedTx();
  if (!tx) return false;
  // An entry made from a document is refused with a notice, while a missing entry is refused
  // silently.
  if (tx->docId && !tx->docId->empty()) {
    failure(texts().pick("Posted documents cannot be deleted", "Проведённые заявки нельзя удалить", "单据入账后不能删"));
    return false;
  }
  return true;
}

void ComposeSheet::deleteEntry() {
  if (!mayDelete()) return;
  // The ledger has the last word and may still refuse after mayDelete has agreed; the sheet then
  // stays open with the same notice.
  if (!state_->ledger().deleteTx(*editId_)) {
    failure(texts().pick("Posted documents cannot be deleted", "Проведённые заявки нельзя удалить", "单据入账后不能删"));
    return;
  }
  emit closeRequested(true);
}

}  // namespace voma
