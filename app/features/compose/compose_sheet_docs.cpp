// The entry sheet's tabs and document applications: choosing and switching a
// kind, the accounts, category and payee a kind takes by default, a draft of
// AI-assisted entry, and the submission with its checks.
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>

#include "domain/access/doc_route.h"
#include "domain/amounts/amount_text.h"
#include "domain/common/white_space.h"
#include "domain/platform/private_temp.h"
#include "features/compose/compose_sheet.h"
#include "features/compose/doc_form.h"
#include "features/compose/entry_tabs.h"
#include "features/compose/saved_notice.h"
#include "features/compose/entry_when.h"
#include "state/docs/doc_submission.h"
#include "state/incoming/share_targets.h"
#include "features/docs/doc_labels.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"
#include "state/docs/doc_desk.h"
#include "state/owned_task.h"
#include "state/user_choices.h"

namespace voma {
namespace {

// Turns the entry sheet's choice of kind into form state and, for document applications, into a
// DocSubmission. typeTabs and tapTab rebuild the same list from shownTabs, so an index from one
// fits the other while the rights stay unchanged. setDoc, applyDocAtOpening and applySeed set
// docKind_, corp_ and showShortcuts_ together, and the category rules, account list and labels
// read docKind_ from there. submitDoc runs the form through checkDoc, stores the attachments with
// filesForSave, hands the result to the document desk and ends in afterSent.
QString tabLabel(const EntryTab& tab, const AppLocalizations& t) {
  switch (tab.kind) {
    case EntryTab::Kind::quick:
      return t.pick("Quick", "Быстрые", "快捷");
    case EntryTab::Kind::type:
      return typeWord(tab.type, t);
    case EntryTab::Kind::doc:
      return docKindLabel(t, tab.doc);
    case EntryTab::Kind::corporate:
      return t.pick("Corporate payment", "Корпоративный платёж", "对公付款");
  }
  return {};
}

// Indexed in typeTabs by the numeric value of EntryTab::Kind, so the order here must follow the
// enum's values and a new kind needs a name in its place.
constexpr const char* kTabKinds[] = {"quick", "type", "doc", "corporate"};

// A draft's file name made safe for the private temporary folder: no separators, no
// NUL, trimmed, "file" when nothing is left, at most its last 80 characters.
QString safeDraftName(const std::string& name) {
  QString safe = QString::fromStdString(name);
  // Replacing comes before trimming, so "a/b.pdf" becomes "a_b.pdf" and stays one file name
  // instead of a path.
  for (const QChar bad : {QChar('/'), QChar('\\'), QChar(':'), QChar(u'\0')}) safe.replace(bad, QChar('_'));
  safe = safe.trimmed();
  if (safe.isEmpty()) return QStringLiteral("file");
  // Cutting from the front keeps the extension: a name of 100 characters loses its first 20.
  return safe.size() > 80 ? safe.right(80) : safe;
}

std::vector<EntryTab> shownTabs(const AppState& s, bool editing) {
  TabRights rights;
  rights.editing = editing;
  rights.expense = s.ledger().canCompose(TxType::expense);
  rights.income = s.ledger().canCompose(TxType::income);
  rights.transfer = s.ledger().canCompose(TxType::transfer);
  rights.advance = s.docDesk().canApply(BookDocKind::advance);
  rights.payment = s.docDesk().canApply(BookDocKind::payment);
  rights.collect = s.docDesk().canApply(BookDocKind::collect);
  rights.reimburse = s.docDesk().canApply(BookDocKind::reimburse);
  // The corporate tab has a right of its own: the current book must have corporate payments on and
  // this member must hold addPayment, whatever canApply says about a plain payment.
  rights.corporatePayment = s.setup().corpPaymentOn(s.currentBookId) && s.members().myPerms().addPayment;
  return entryTabs(rights);
}

}  // namespace

// --- tabs -------------------------------------------------------------------------

QVariantList ComposeSheet::typeTabs() const {
  QVariantList tabs;
  if (!state_) return tabs;
  for (const EntryTab& tab : shownTabs(*state_, editing())) {
    bool selected = false;
    // A plain and a corporate payment share BookDocKind::payment, so corp_ decides between them:
    // with docKind_ at payment and corp_ true, the corporate tab is selected and the payment tab
    // is not. While the shortcuts are shown, the quick tab alone is selected, even if a type or
    // document is still set underneath.
    switch (tab.kind) {
      case EntryTab::Kind::quick: selected = showShortcuts_; break;
      case EntryTab::Kind::type: selected = !showShortcuts_ && !docKind_ && tab.type == type_; break;
      case EntryTab::Kind::doc: selected = !showShortcuts_ && docKind_ == tab.doc && !corp_; break;
      case EntryTab::Kind::corporate: selected = !showShortcuts_ && docKind_ == BookDocKind::payment && corp_; break;
    }
    tabs.push_back(QVariantMap{{"kind", QString::fromLatin1(kTabKinds[static_cast<int>(tab.kind)])},
                               {"type", static_cast<int>(tab.type)},
                               {"doc", static_cast<int>(tab.doc)},
                               {"label", tabLabel(tab, texts())},
                               {"selected", selected}});
  }
  return tabs;
}

void ComposeSheet::tapTab(int index) {
  if (!state_) return;
  const std::vector<EntryTab> tabs = shownTabs(*state_, editing());
  // The list is built anew for the tap, so an index taken from an earlier, longer list can lie
  // past its end; such a tap is ignored.
  if (index < 0 || index >= static_cast<int>(tabs.size())) return;
  const EntryTab& tab = tabs[static_cast<std::size_t>(index)];
  switch (tab.kind) {
    case EntryTab::Kind::quick: showShortcutList(); return;
    case EntryTab::Kind::type: setType(static_cast<int>(tab.type)); return;
    case EntryTab::Kind::doc: setDoc(tab.doc); return;
    case EntryTab::Kind::corporate: setDoc(BookDocKind::payment, true); return;
  }
}

// --- kinds and their defaults ------------------------------------------------------

bool ComposeSheet::mayApply(BookDocKind kind) const { return state_ && state_->docDesk().canApply(kind); }

// A reimbursement or payment takes expense categories even when type_ still holds income from an
// earlier tab; the other documents fall through to type_. The answer depends on both docKind_ and
// type_, so set them before asking, as applySeed does.
TxType ComposeSheet::categoryType() const {
  if (docKind_ == BookDocKind::reimburse || docKind_ == BookDocKind::payment) return TxType::expense;
  return type_;
}

// With a document open, type_ is not consulted: an advance or collection needs no category, even
// over an expense type. Without one, a transfer is the single type that goes without.
bool ComposeSheet::requiresLeafCategory() const {
  if (docKind_) return docKind_ == BookDocKind::reimburse || docKind_ == BookDocKind::payment;
  return type_ != TxType::transfer;
}

// Needs a state, since state_ is read here unchecked. Hidden accounts are left out for all kinds,
// and accounts that isDocAccount rejects are left out only while a document is open. The erasing
// works on a local list.
std::vector<Account> ComposeSheet::pickerAccounts() const {
  std::vector<Account> offered = state_->accountsOf(state_->currentBookId);
  std::erase_if(offered, [this](const Account& a) { return a.hidden || (docKind_ && !isDocAccount(a)); });
  return offered;
}

// The accounts, payee and category a kind takes, without touching the amounts.
void ComposeSheet::prepareDoc(BookDocKind kind) {
  // The caller must set docKind_ to the same kind first: requiresLeafCategory below reads the
  // member, not the argument, and would otherwise judge the category by the previous kind.
  const AppState& s = *state_;
  const DocAccounts accounts = docDefaultAccounts(kind, s.accountsOf(s.currentBookId), {accountId_, toAccountId_});
  accountId_ = accounts.accountId;
  toAccountId_ = accounts.toAccountId;
  if (kind == BookDocKind::reimburse) {
    std::vector<std::string> payees;
    for (const ReimbursePayee& payee : s.reimbursePayees) payees.push_back(payee.id);
    payeeId_ = defaultPayee(payees, payeeId_);
  }
  // A category already chosen survives if it is an expense leaf. An income category, a parent or
  // none at all is replaced with the first expense leaf.
  if (requiresLeafCategory() && !(categoryId_ && isLeafCategory(*categoryId_, TxType::expense))) {
    categoryId_ = firstLeafCategory(TxType::expense);
  }
}

void ComposeSheet::setDoc(BookDocKind kind, bool corp) {
  // An entry being edited cannot be turned into an application, so the call does nothing then.
  if (!state_ || editing()) return;
  // The amounts are settled and the currency pair copied while the old accounts are still in
  // place; prepareDoc replaces them, and afterAccountsChanged needs the old codes.
  refreshPair();
  amounts_.finishRate();
  const LegPair before = amounts_.pair();
  showShortcuts_ = false;
  docKind_ = kind;
  // The corporate flag is kept for payments alone, so a stray true with another kind cannot select
  // the corporate path.
  corp_ = corp && kind == BookDocKind::payment;
  pickTarget_ = ComposePickTarget::none;
  amounts_.focusAmount(AmountSide::from);
  prepareDoc(kind);
  // The amounts are cut to the new accounts' decimals; a collection between two
  // currencies follows the rate unless its incoming amount was typed.
  afterAccountsChanged(before.fromCode, before.toCode);
  emit changed();
}

// A new application: the remembered kind where it is still allowed (a remembered
// corporate payment first), else the first allowed kind, else a corporate payment.
void ComposeSheet::applyDocAtOpening(const std::optional<ComposeLast>& remembered) {
  const AppState& s = *state_;
  std::optional<BookDocKind> kind;
  bool corp = false;
  // A remembered corporate payment is tested with canApplyCorp, because mayApply in the other
  // branch asks the document desk, which knows the kind but is not told about corp.
  if (remembered && remembered->doc == BookDocKind::payment && remembered->corp && s.setup().canApplyCorp()) {
    kind = BookDocKind::payment;
    corp = true;
  } else {
    kind = applyDocOf(remembered ? remembered->doc : std::nullopt, [this](BookDocKind k) { return mayApply(k); });
    if (!kind && s.setup().canApplyCorp()) {
      kind = BookDocKind::payment;
      corp = true;
    }
  }
  // With nothing allowed the form stays as it was, and docKind_ is not touched.
  if (!kind) return;
  docKind_ = kind;
  corp_ = corp;
  showShortcuts_ = false;
  prepareDoc(*kind);
  refreshPair();
}

void ComposeSheet::openSeed(const AiDraft& draft) {
  if (!state_) return;
  editId_.reset();
  openBookId_ = state_->currentBookId;
  // restoreNew gets nothing remembered and runs before applySeed, so the draft's values are
  // written last and win.
  restoreNew(std::nullopt);
  applySeed(draft);
  // Both the bytes and a name are needed, since the name gives the local copy its file name and
  // the attachment its MIME type.
  if (draft.fileBytes && !draft.fileName.empty()) attachSeedFile(draft);
  restored_ = true;
  emit changed();
  emit padRequested(false);
  ShareTargets::instance().askAgain();
}

// The draft's file is copied on the sheet's file worker into this user's private
// folder, readable by the user alone under a name nobody can guess, and removed
// when the sheet closes. A copy that cannot be written leaves the draft without
// its file rather than unapplied.
void ComposeSheet::attachSeedFile(const AiDraft& draft) {
  // Made while still empty and then reused, so copies from several drafts share one prefix and a
  // single sweep finds them. The random part is 64 bits in base 36, at most 13 characters.
  if (seedPrefix_.empty()) {
    seedPrefix_ = "voma-ai-" + QString::number(QRandomGenerator::system()->generate64(), 36).toStdString() + "-";
  }
  const std::string name = safeDraftName(draft.fileName).toStdString();
  const std::string mime = mimeOfName(draft.fileName);
  const auto size = static_cast<std::int64_t>(draft.fileBytes->size());
  // addFiles returns at once while this is set. It replaces files_ as a whole when it ends, so a
  // pick running alongside could discard the file added here.
  addingFiles_ = true;
  const LifeWatch watch = lifetime_.watch();
  // Shared with the worker, not copied again: a draft's file is up to 8 MiB.
  const auto bytes = std::make_shared<const Bytes>(draft.fileBytes->begin(), draft.fileBytes->end());
  startOwned(watch, [this, watch, name, mime, size, bytes, prefix = seedPrefix_]() -> QCoro::Task<> {
    // The worker captures the name, bytes and prefix but not the sheet, so it can finish writing
    // after the sheet has gone. An empty path is its sign of failure.
    QFuture<std::string> writing = QtConcurrent::run(&filePool_.pool(), [name, bytes, prefix]() -> std::string {
      try {
        return writePrivateTempNamed(prefix, name, *bytes).string();
      } catch (const std::exception&) {
        return {};
      }
    });
    const std::string path = co_await writing;
    // The sheet may have closed during the wait, so this must come before the first use of a
    // member.
    watch.check();
    addingFiles_ = false;
    // The empty file id together with a local path marks the file as not yet stored; filesForSave
    // uploads it when the entry is saved.
    if (!path.empty()) files_.push_back({name, size, mime, {}, path});
    emit changed();
  });
}

std::function<void()> ComposeSheet::seedCopiesDropper() const {
  // The returned function holds its own copy of the prefix and can therefore run after the sheet
  // is destroyed. Without a prefix it does nothing, so sweepPrivateTemp is never called from here
  // with an empty one.
  if (seedPrefix_.empty()) return [] {};
  return [prefix = seedPrefix_] { sweepPrivateTemp({prefix}); };
}

// A draft fills the form as it is: no default account, category or payee is added.
void ComposeSheet::applySeed(const AiDraft& draft) {
  // Expense, income and transfer drafts are ordinary entries: docKind_ stays empty for them and
  // commitNow posts through the ledger. Another kind sets docKind_ and goes to submitDoc.
  const bool plain = draft.kind == BookDocKind::expense || draft.kind == BookDocKind::income ||
                     draft.kind == BookDocKind::transfer;
  type_ = txTypeOfDoc(draft.kind);
  docKind_ = plain ? std::nullopt : std::optional(draft.kind);
  corp_ = false;
  showShortcuts_ = false;
  accountId_ = draft.accountId;
  toAccountId_ = draft.toAccountId;
  refreshPair();
  // The reset comes before holdToAmount and fill, or it would wipe what they set. The fill reads
  // the currency of accountId_, which is why the accounts are assigned first.
  amounts_.reset();
  if (toAccountId_) amounts_.holdToAmount();
  amounts_.fill(false, compactAmountUnits(draft.amountCents, currencyOf(accountId_)));
  // A category that is no leaf of the right type is dropped, not replaced: a reimbursement draft
  // naming an income category opens with none. categoryType reads the type_ and docKind_ set
  // above.
  categoryId_ = draft.categoryId && isLeafCategory(*draft.categoryId, categoryType()) ? draft.categoryId : std::nullopt;
  note_ = QString::fromStdString(draft.note);
  when_ = draft.happenedAt;
  hasTime_ = true;
  memberId_ = state_->members().meOf(state_->currentBookId).id;
}

// --- rows -----------------------------------------------------------------------------

QString ComposeSheet::docAccountLabel() const {
  const AppLocalizations& t = texts();
  if (!docKind_) return t.pick("Account", "Счёт", "账户");
  // The same accountId_ plays a different part by kind, and the labels follow it: submitDoc sends
  // it as the destination of an advance, the source of a payment, and both source and receivable
  // of a collection.
  switch (*docKind_) {
    case BookDocKind::reimburse: return t.pick("Receive account", "Счёт зачисления", "收款账户");
    case BookDocKind::advance: return t.pick("Deposit to", "Куда зачислить", "到账账户");
    case BookDocKind::payment: return t.pick("Paying account", "Счёт оплаты", "付款账户");
    case BookDocKind::collect: return t.pick("Receivable", "Дебиторка", "债权账户");
    default: return t.pick("Account", "Счёт", "账户");
  }
}

QString ComposeSheet::payeeLabel() const {
  if (!state_ || !payeeId_) return {};
  // Looked up by id on each call, so an id that no longer matches a payee gives an empty label.
  const std::optional<ReimbursePayee> payee = state_->choices().reimbursePayee(*payeeId_);
  return payee ? QString::fromStdString(payee->label()) : QString();
}

QVariantList ComposeSheet::payeeChoices() const {
  QVariantList rows;
  if (!state_) return rows;
  for (const ReimbursePayee& payee : state_->reimbursePayees) {
    rows.push_back(QVariantMap{{"id", QString::fromStdString(payee.id)},
                               {"title", QString::fromStdString(payee.label())},
                               {"note", QString::fromStdString(payee.note)},
                               {"selected", payeeId_ == payee.id}});
  }
  return rows;
}

// The id is taken without a lookup; submitDoc tests whether it still names a payee. An empty id
// leaves the earlier choice in place.
void ComposeSheet::pickPayee(const QString& payeeId) {
  if (payeeId.isEmpty()) return;
  payeeId_ = payeeId.toStdString();
  emit changed();
}

std::optional<BookDoc> ComposeSheet::flowDoc() const {
  const std::optional<Tx> tx = editedTx();
  // A missing and an empty document id both mean that the entry did not come from an application,
  // the same test as in commitNow and mayDelete.
  if (!tx || !tx->docId || tx->docId->empty()) return std::nullopt;
  return state_->docById(*tx->docId);
}

// --- submitting -----------------------------------------------------------------------

QCoro::Task<bool> ComposeSheet::submitDoc(bool again) {
  const LifeWatch alive = lifetime_.watch();
  if (!docKind_ || !state_) co_return false;
  AppState& s = *state_;
  const BookDocKind kind = *docKind_;
  const bool corp = corp_ && kind == BookDocKind::payment;
  const bool collect = kind == BookDocKind::collect;
  refreshPair();

  DocCheckInputs in;
  in.kind = kind;
  in.mayApply = corp ? s.setup().canApplyCorp() : s.docDesk().canApply(kind);
  in.amountExpr = amounts_.amountExpr();
  in.currency = currencyOf(accountId_);
  in.payeeFound = payeeId_ && s.choices().reimbursePayee(*payeeId_);
  in.accountId = accountId_;
  in.toAccountId = toAccountId_;
  in.categoryIsExpenseLeaf = categoryId_ && isLeafCategory(*categoryId_, TxType::expense);
  // Only a collection between two currencies reports an incoming amount. An empty field becomes -1
  // and negative results are raised to -1, so 0 stays distinct: "" gives -1, -7 gives -1, 0 gives
  // 0.
  if (collect && amounts_.pair().cross) {
    const std::string incoming(trimWhiteSpace(amounts_.toAmountExpr()));
    in.incomingUnits = incoming.empty() ? -1 : std::max<std::int64_t>(amounts_.toCents(), -1);
  }
  const EntryCheck check = checkDoc(in);
  // Refusing before filesForSave means that no attachment has been stored yet and nothing has to
  // be removed.
  if (check.refusal != EntryRefusal::none) {
    failure(refusalText(check.refusal, texts()));
    co_return false;
  }

  const std::optional<SaveFiles> files = co_await filesForSave();
  alive.check();
  // No files means that filesForSave has already told the user and dropped what it stored, so no
  // second notice is given. state_ is tested again because s is a plain reference taken before the
  // wait.
  if (!files || !state_) co_return false;

  DocSubmission doc;
  // The units come from the check, not from a second reading of the field, so the amount submitted
  // is the amount that was checked.
  doc.amountCents = check.amountUnits;
  doc.files = files->files;
  doc.happenedAt = entryTimeAtSave(when_, hasTime_, Clock::now());
  doc.kind = kind;
  doc.reason = std::string(trimWhiteSpace(note_.toStdString()));
  doc.corp = corp;
  // Only fields that belong to the kind are filled, so leftovers from another tab, such as a payee
  // or category, are not sent with an advance or collection.
  switch (kind) {
    case BookDocKind::advance: doc.toAccountId = accountId_; break;
    case BookDocKind::payment:
      doc.fromAccountId = accountId_;
      doc.categoryId = categoryId_;
      break;
    case BookDocKind::collect:
      doc.fromAccountId = accountId_;
      doc.toAccountId = toAccountId_;
      doc.receivableAccountId = accountId_;
      doc.toAmountCents = check.incomingUnits;
      break;
    case BookDocKind::reimburse:
      doc.payeeId = payeeId_;
      doc.categoryId = categoryId_;
      break;
    default: break;
  }
  // When the desk refuses, the files stored for this attempt belong to no document and are
  // dropped.
  if (!s.docDesk().submitDoc(doc)) {
    dropFresh(files->fresh);
    failure(refusalText(EntryRefusal::amount, texts()));
    co_return false;
  }
  emit notice(texts().pick("Submitted, waiting", "Отправлено, ждём", "已提交，等待处理"), QStringLiteral("info"), 2000);
  afterSent(again, AiPostMark::submitted);
  co_return true;
}

// Shared ending of submitDoc and of a new entry in commitNow; an edited entry closes the sheet
// without it. postMark_ is set before sent is emitted, so a directly connected slot that reads it
// finds the new mark.
void ComposeSheet::afterSent(bool again, AiPostMark mark) {
  // Saved attachments no longer hold the sheet open.
  sharedReleased_ = true;
  sharedFiles_.clear();
  postMark_ = mark;
  emit sent(again);
}

}  // namespace voma
