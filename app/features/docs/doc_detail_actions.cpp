// The actions of the document page. Every action marks the page busy before it
// stores anything, so that a second tap is ignored; files stored for an action
// that is refused or never runs are dropped again.
#include <QPointer>
#include <QTimer>

#include "domain/amounts/amount_expr.h"
#include "domain/common/white_space.h"
#include "features/docs/doc_detail_model.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/docs/doc_desk.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "state/owned_task.h"

namespace voma {
namespace {

// How long resting_ stays set after a stored action, in milliseconds.
constexpr int kRestMs = 1000;

QString refusedText(const AppLocalizations& t) {
  return t.pick("The action could not be completed. Check the document status, permissions, and accounts.",
                "Действие не выполнено. Проверьте статус заявки, права и счета.",
                "操作未完成。请检查单据状态、权限和账户。");
}

QString tooLargeText(const AppLocalizations& t) {
  return t.pick("File is too large", "Файл слишком большой", "文件太大");
}

QString enterAmountText(const AppLocalizations& t) { return t.pick("Enter an amount", "Введите сумму", "请输入金额"); }

// Takes the first list by value and appends to that copy, so one dropDocFiles call covers the
// files sealed for the action together with those stored in an earlier stage.
std::vector<TxFile> joined(std::vector<TxFile> a, const std::vector<TxFile>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The kinds for which beginCashier refuses equal source and destination accounts; other kinds skip
// that check.
bool sameAccountGuarded(BookDocKind kind) {
  return kind == BookDocKind::advance || kind == BookDocKind::collect || kind == BookDocKind::transfer;
}

}  // namespace

// The approval flag makes runAct treat the action as gated even on a page that is not paged, which
// matches the beginAct(true) in beginStep. Without pop the page stays open afterwards.
DocDetailModel::ActOptions DocDetailModel::approvalOptions() {
  ActOptions options;
  options.approval = true;
  options.pop = false;
  return options;
}

// An empty but present source keeps runAct from falling back to noteFiles_. The stored files
// travel as extraFresh, so they are dropped if the call is refused.
DocDetailModel::ActOptions DocDetailModel::withoutNote(std::vector<TxFile> stored) {
  ActOptions options;
  options.extraFresh = std::move(stored);
  options.source = std::vector<PickedDocFile>{};
  return options;
}

// The files given with the reason replace the page's note files as the source, and keepPageNote
// leaves a half-written note on the page untouched.
DocDetailModel::ActOptions DocDetailModel::rejectOptions(bool approval, std::vector<PickedDocFile> files) {
  ActOptions options;
  options.approval = approval;
  options.keepPageNote = true;
  options.source = std::move(files);
  return options;
}

void DocDetailModel::start(std::function<QCoro::Task<>()> work) { startOwned(lifetime_.watch(), std::move(work)); }

// Freezes the document and the right to act on it, then rebuilds, so the page keeps showing the
// state at the tap. After true the caller must start work that reaches endAct with the same gated
// value, or busy_ stays set and busyReported(true) is not answered.
bool DocDetailModel::beginAct(bool gated) {
  if (busy_ || (gated && cooldown_ > 0)) return false;
  const AppState* state = VomaScope::state();
  frozenDoc_ = state ? state->docById(std::optional<std::string>(docId_)) : std::nullopt;
  // A frozen document exists only when state is non-null, so the short circuit also guards the
  // dereference.
  frozenMayAct_ = frozenDoc_ && state->members().canActOnDoc(*frozenDoc_);
  busy_ = true;
  if (gated) emit busyReported(true);
  rebuild();
  return true;
}

// The frozen copy goes before rebuild(), which therefore reads the live document again.
void DocDetailModel::endAct(bool gated) {
  busy_ = false;
  frozenDoc_.reset();
  frozenMayAct_ = false;
  if (gated) emit busyReported(false);
  rebuild();
}

// Runs the action held in call_ and options_, which a begin method must have set before returning
// true: it stores the picked files, makes the call and then ends the busy state.
QCoro::Task<> DocDetailModel::runAct() {
  // Taken before the await, because the model can be destroyed while the files are being stored.
  const LifeWatch alive = lifetime_.watch();
  // Copies in the coroutine frame outlast the model. They also hold still if a second tap
  // overwrites call_ and options_ before beginAct turns it down.
  const DocCall call = call_;
  const ActOptions options = options_;
  const bool gated = options.approval || paged_;
  const QPointer<AppState> state = VomaScope::state();
  if (!state) {
    endAct(gated);
    co_return;
  }
  const std::string bookId = state->currentBookId;
  // The ledger is held apart from the model, since files may still have to be dropped once the
  // page is gone. QPointer turns null if the ledger is deleted first.
  const QPointer<BookLedger> ledger = state->ledgerObject();
  const std::vector<TxFile> extraFresh = options.extraFresh;
  // Named, not a temporary of the awaited call: the coroutine takes its own copy.
  const std::vector<PickedDocFile> picked = options.source.value_or(noteFiles_);
  std::optional<SealedDocFiles> sealed = co_await sealDocFiles(ledger, bookId, picked);
  // This check comes before any member is used, so the branch works on locals alone and sends no
  // notice.
  if (!alive.alive() || !state) {
    // The page went away meanwhile: nothing will carry what was stored.
    dropDocFiles(ledger, bookId, joined(sealed ? sealed->fresh : std::vector<TxFile>{}, extraFresh));
    co_return;
  }
  if (!sealed) {
    dropDocFiles(ledger, bookId, extraFresh);
    emit notice(tooLargeText(texts()));
    endAct(gated);
    co_return;
  }
  // A refusal leaves before the note is cleared, so its text and files remain for another try.
  // Only the fresh files are dropped, not the whole list that went to the call.
  if (!call(*state, sealed->files)) {
    dropDocFiles(ledger, bookId, joined(sealed->fresh, extraFresh));
    emit notice(refusedText(texts()));
    endAct(gated);
    co_return;
  }
  if (!options.keepPageNote) {
    noteText_.clear();
    noteFiles_.clear();
  }
  endAct(gated);
  rest();
  // A paged page reports completed() whatever pop says; pop counts only when the page is not
  // paged.
  if (gated && paged_) emit completed();
  else if (options.pop) emit closeRequested();
}

void DocDetailModel::rest() {
  resting_ = true;
  rebuild();
  // With this as the context object, Qt discards the pending call if the model is destroyed within
  // the second.
  QTimer::singleShot(kRestMs, this, [this] {
    resting_ = false;
    rebuild();
  });
}

// Every action begins on the tap itself: the busy flag is set before anything
// runs later, so that a second tap finds it set.
bool DocDetailModel::beginStep(DocStepType type) {
  // The id and the trimmed note are captured by value, so typing while the files are being stored
  // does not change what the step records.
  const std::string id = docId_;
  const std::string note(trimWhiteSpace(noteText_.toStdString()));
  switch (type) {
    // Both approvals pass true, so a running cooldown refuses them even when the page is not
    // paged.
    case DocStepType::approve:
    case DocStepType::ownerApprove:
      call_ = [id, note](AppState& s, const std::vector<TxFile>& files) { return s.docDesk().approveDoc(id, files, note); };
      options_ = approvalOptions();
      return beginAct(true);
    case DocStepType::prepare:
      call_ = [id, note](AppState& s, const std::vector<TxFile>& files) { return s.docDesk().prepareDoc(id, files, note); };
      break;
    case DocStepType::dunning:
      call_ = [id, note](AppState& s, const std::vector<TxFile>& files) { return s.docDesk().dunningDoc(id, files, note); };
      break;
    case DocStepType::cashier:
      return beginCashier();
  }
  // Clears options left by an earlier action, such as the approval flag or a reject's files.
  options_ = {};
  return beginAct(paged_);
}

// Checks the accounts and the pay-out before beginAct, so a refused payment leaves the page free
// and stores no files.
bool DocDetailModel::beginCashier() {
  const AppState* state = VomaScope::state();
  const std::optional<BookDoc> doc = state ? state->docById(std::optional<std::string>(docId_)) : std::nullopt;
  if (!doc || busy_) return false;
  const bool collect = doc->kind == BookDocKind::collect;
  // Works out the two ends for the same-account check. A collect runs from the receivable account,
  // if the document has one, to the picked account; other kinds run from the paying account to the
  // document's own deposit-to account, or to the picked one when it has none.
  const std::optional<std::string> from = collect && doc->receivableAccountId ? doc->receivableAccountId : payFrom_;
  const std::optional<std::string> to = collect ? to_ : (doc->toAccountId ? doc->toAccountId : to_);
  if (sameAccountGuarded(doc->kind) && from && !from->empty() && from == to) {
    emit notice(texts().pick("Can't transfer to the same account", "Нельзя перевести на тот же счёт", "不能转入同一账户"));
    return false;
  }
  DocPayment payment;
  payment.fromAccountId = payFrom_;
  payment.toAccountId = collect ? to_ : doc->toAccountId;
  const std::string payingFrom = payFrom_.value_or("");
  // The account is dereferenced without a test inside, so docCrossPay must be false for an account
  // the state does not know.
  if (docCrossPay(*state, *doc, choice(), payingFrom)) {
    // The pay-out counts in the paying account's own decimals (8 for BTC and ETH).
    const std::string currency = state->account(payingFrom)->currency;
    // For example, "0.0015" in BTC gives 150000 units at 8 decimals. Zero, a negative result or an
    // empty field stops the payment here.
    const std::int64_t cents = evalAmountUnits(payOutExpr_.toStdString(), std::optional<std::string_view>(currency));
    if (cents <= 0) {
      emit notice(enterAmountText(texts()));
      return false;
    }
    payment.payCents = cents;
  }
  const std::string id = docId_;
  const std::string note(trimWhiteSpace(noteText_.toStdString()));
  call_ = [id, note, payment](AppState& s, const std::vector<TxFile>& files) {
    return s.docDesk().cashierDoc(id, files, note, payment);
  };
  options_ = {};
  return beginAct(paged_);
}

// Checks the edited fields and fills revision_ with everything except the attachments, which
// resubmitStored adds once the files are stored.
bool DocDetailModel::beginResubmit() {
  const AppState* state = VomaScope::state();
  const std::optional<BookDoc> doc = state ? state->docById(std::optional<std::string>(docId_)) : std::nullopt;
  if (!doc || busy_) return false;
  const std::string code = docShownCode(*state, *doc, choice());
  const std::int64_t amount = evalAmountUnits(amountExpr_.toStdString(), std::optional<std::string_view>(code));
  if (amount <= 0) {
    emit notice(enterAmountText(texts()));
    return false;
  }
  // These two kinds need an existing category that is not a parent; the others are sent without
  // one.
  const bool categorised = doc->kind == BookDocKind::reimburse || doc->kind == BookDocKind::payment;
  const std::optional<Category> category = state->category(editedCategory_);
  if (categorised && (!category || category->isParent)) {
    emit notice(texts().pick("Choose a level-2 category", "Выберите подкатегорию", "请选择二级分类"));
    return false;
  }
  // Starts from an empty revision, so fields from an earlier attempt cannot linger. Below, only
  // the accounts that this kind uses are set.
  revision_ = DocRevision{};
  revision_.amountCents = amount;
  if (categorised) revision_.categoryId = editedCategory_;
  if (doc->kind == BookDocKind::payment) revision_.fromAccountId = payFrom_;
  revision_.happenedAt = editedTime_;
  revision_.reason = std::string(trimWhiteSpace(reasonText_.toStdString()));
  if (doc->kind == BookDocKind::advance || doc->kind == BookDocKind::collect) revision_.toAccountId = to_;
  // Busy before the document's files are stored: a second tap stores nothing.
  return beginAct(paged_);
}

// Works in two stages: it stores the document's files first, then hands the revision to runAct,
// which makes the call and ends the busy state set by beginResubmit.
QCoro::Task<> DocDetailModel::resubmitStored() {
  const LifeWatch alive = lifetime_.watch();
  const QPointer<AppState> owner = VomaScope::state();
  if (!owner) {
    endAct(paged_);
    co_return;
  }
  const std::string bookId = owner->currentBookId;
  const QPointer<BookLedger> ledger = owner->ledgerObject();
  const std::vector<PickedDocFile> picked = docFiles_;
  std::optional<SealedDocFiles> sealed = co_await sealDocFiles(ledger, bookId, picked);
  if (!alive.alive()) {
    if (sealed) dropDocFiles(ledger, bookId, sealed->fresh);
    co_return;
  }
  if (!sealed) {
    emit notice(tooLargeText(texts()));
    endAct(paged_);
    co_return;
  }
  DocRevision revision = revision_;
  revision.attachments = sealed->files;
  const std::string id = docId_;
  // The files argument is what runAct seals, an empty list here because of withoutNote; the
  // document's own files are already inside revision.
  call_ = [id, revision](AppState& s, const std::vector<TxFile>& files) {
    return s.docDesk().reviseDoc(id, revision, files);
  };
  options_ = withoutNote(sealed->fresh);
  co_await runAct();
}

bool DocDetailModel::beginVoid() {
  const std::string id = docId_;
  call_ = [id](AppState& s, const std::vector<TxFile>& files) { return s.docDesk().voidDoc(id, files); };
  options_ = withoutNote({});
  return beginAct(paged_);
}

// Tells whether a reject follows the approval rules: on a paged page it does, otherwise only while
// the current step is one of the two approvals.
bool DocDetailModel::approvalLikeReject() const {
  const AppState* state = VomaScope::state();
  const std::optional<BookDoc> doc = state ? shownDoc(*state) : std::nullopt;
  const std::optional<DocStep> step = doc ? doc->currentStep() : std::nullopt;
  return paged_ || (step && (step->type == DocStepType::approve || step->type == DocStepType::ownerApprove));
}

// Marks the time until a reason arrives with rejecting_ and leaves busy_ alone, because beginAct
// in reject() would refuse if busy_ were already set. It ends through cancelReject().
bool DocDetailModel::beginReject() {
  if (busy_ || rejecting_) return false;
  const bool approvalLike = approvalLikeReject();
  if (approvalLike && blocked()) return false;
  rejecting_ = true;
  if (approvalLike) emit busyReported(true);
  rebuild();
  return true;
}

// Returns false only for a blank reason, so the caller can go on asking. True means the request is
// over, even when beginAct turned the action down.
bool DocDetailModel::reject(const QString& reason, const QStringList& paths) {
  const std::string trimmed(trimWhiteSpace(reason.toStdString()));
  if (trimmed.empty()) {
    emit rejectNotice(texts().pick("Enter a reason", "Укажите причину", "请填写原因"));
    return false;
  }
  std::vector<PickedDocFile> files;
  for (const QString& path : paths) files.push_back(pickedDocFile(path));
  const std::string id = docId_;
  const bool approvalLike = approvalLikeReject();
  call_ = [id, trimmed](AppState& s, const std::vector<TxFile>& stored) { return s.docDesk().rejectDoc(id, trimmed, stored); };
  options_ = rejectOptions(approvalLike, std::move(files));
  // No coroutine follows a refused begin, so rejecting_ has to be ended here.
  if (!beginAct(approvalLike)) {
    cancelReject();
    return true;
  }
  start([this]() -> QCoro::Task<> {
    const LifeWatch alive = lifetime_.watch();
    co_await runAct();
    // The page may close while runAct is working, so the watch is asked before the model is
    // touched again.
    if (alive.alive()) cancelReject();
  });
  return true;
}

// Does nothing unless a reject is open, so a repeated call sends no second busyReported(false).
void DocDetailModel::cancelReject() {
  if (!rejecting_) return;
  const bool approvalLike = approvalLikeReject();
  rejecting_ = false;
  if (approvalLike) emit busyReported(false);
  rebuild();
}

void DocDetailModel::runFilled() {
  if (blocked()) return;
  const AppState* state = VomaScope::state();
  const std::optional<BookDoc> doc = state ? shownDoc(*state) : std::nullopt;
  if (!doc) return;
  // A returned document is resubmitted whatever its current step is; the step decides only for
  // other documents.
  if (doc->status == BookDocStatus::returned) {
    if (beginResubmit()) start([this]() -> QCoro::Task<> { co_await resubmitStored(); });
    return;
  }
  const std::optional<DocStep> step = doc->currentStep();
  if (step && beginStep(step->type)) start([this]() -> QCoro::Task<> { co_await runAct(); });
}

void DocDetailModel::voidDoc() {
  if (blocked()) return;
  if (beginVoid()) start([this]() -> QCoro::Task<> { co_await runAct(); });
}

}  // namespace voma
