// Completing, returning, resubmitting and voiding documents.
#include <algorithm>

#include "domain/common/white_space.h"
#include "state/members/book_members.h"
#include "state/docs/doc_desk.h"
#include "state/setup/book_setup.h"
#include "state/sync_coordination.h"
#include "state/docs/doc_host.h"
#include "state/state_core.h"

namespace voma {
namespace {

// Expenses, incomes and transfers are not listed, so withRequiredCashier_ leaves their routes as
// they are.
bool needsCashier(BookDocKind kind) {
  return kind == BookDocKind::advance || kind == BookDocKind::reimburse || kind == BookDocKind::collect ||
         kind == BookDocKind::payment;
}

// Looks at the whole route, including steps already passed, so a document whose cashier step is
// behind it does not gain a second one.
bool hasCashier(const std::vector<DocStep>& steps) {
  return std::any_of(steps.begin(), steps.end(), [](const DocStep& step) { return step.type == DocStepType::cashier; });
}

bool givenId(const std::optional<std::string>& id) { return id && !id->empty(); }

}  // namespace

// The common gate of approving, preparing, dunning, paying and rejecting: the document must be in
// the current book and the member must pass canActOnDoc. Resubmitting and voiding look the
// document up themselves and ask canActOn instead.
std::optional<BookDoc> DocDesk::actionable_(const std::string& docId) const {
  const std::optional<BookDoc> doc = docIn(docId, core_.rows().currentBookId);
  if (!doc || !members_.canActOnDoc(*doc)) return std::nullopt;
  return doc;
}

bool DocDesk::approveDoc(const std::string& docId, const std::vector<TxFile>& files, const std::string& note) {
  const std::optional<BookDoc> doc = actionable_(docId);
  if (!doc) return false;
  const std::optional<DocStep> step = doc->currentStep();
  if (!step || doc->status != BookDocStatus::pending) return false;
  // Two step types are completed through this one method, and the action passed on keeps them
  // apart in the document's history.
  if (step->type == DocStepType::ownerApprove) return advance_(*doc, "ownerApprove", files, note, std::nullopt);
  if (step->type != DocStepType::approve) return false;
  return advance_(*doc, "approve", files, note, std::nullopt);
}

bool DocDesk::prepareDoc(const std::string& docId, const std::vector<TxFile>& files, const std::string& note) {
  return stepAction_(docId, DocStepType::prepare, files, note);
}

bool DocDesk::dunningDoc(const std::string& docId, const std::vector<TxFile>& files, const std::string& note) {
  return stepAction_(docId, DocStepType::dunning, files, note);
}

bool DocDesk::stepAction_(const std::string& docId, DocStepType type, const std::vector<TxFile>& files,
                          const std::string& note) {
  const std::optional<BookDoc> doc = actionable_(docId);
  if (!doc) return false;
  const std::optional<DocStep> step = doc->currentStep();
  // The current step must be of the type the caller asked for, so prepareDoc cannot complete an
  // approval or a cashier step.
  if (!step || step->type != type || doc->status != BookDocStatus::pending) return false;
  return advance_(*doc, std::string(docStepTypeName(type)), files, note, std::nullopt);
}

// Puts the chosen accounts into a copy of the document and advances that copy, so a refusal on the
// way leaves the stored document as it was. With "a" on the document and "b" in the payment, "b"
// pays and is remembered.
bool DocDesk::cashierDoc(const std::string& docId, const std::vector<TxFile>& files, const std::string& note,
                         const DocPayment& payment) {
  const std::optional<BookDoc> doc = actionable_(docId);
  if (!doc) return false;
  const std::optional<DocStep> step = doc->currentStep();
  if (!step || step->type != DocStepType::cashier || doc->status != BookDocStatus::pending) return false;
  const std::vector<Account> allowed = cashierAccounts(*doc);
  auto isAllowed = [&](const std::optional<std::string>& id) {
    // Reads the id without testing it, so call it only behind givenId.
    return std::any_of(allowed.begin(), allowed.end(), [&](const Account& account) { return account.id == *id; });
  };
  // Only an unset id falls back to the document's; one that is set, even to an empty string, takes
  // its place.
  const std::optional<std::string> from = payment.fromAccountId ? payment.fromAccountId : doc->fromAccountId;
  const std::optional<std::string> to = payment.toAccountId ? payment.toAccountId : doc->toAccountId;
  // A missing account passes here, because what is needed depends on the kind: a collect can be
  // paid from its receivable account. settleDoc decides that.
  if (givenId(from) && !isAllowed(from)) return false;
  if (givenId(to) && !isAllowed(to)) return false;
  if (sameAccount_(doc->kind, from, to)) return false;
  // Unset means the document's own amount is paid; a given amount must be above zero.
  if (payment.payCents && *payment.payCents <= 0) return false;

  BookDocChanges accounts;
  accounts.fromAccountId = from;
  accounts.toAccountId = to;
  BookDoc paying = doc->copyWith(accounts);
  if (!from) paying.fromAccountId.reset();
  if (!to) paying.toAccountId.reset();
  if (!advance_(paying, "cashier", files, note, payment.payCents)) return false;
  // Remembered only once the step went through, so a refused payment does not change the next
  // suggestion.
  if (givenId(from)) rememberFromAccount_(*doc, *from);
  return true;
}

bool DocDesk::rejectDoc(const std::string& docId, const std::string& note, const std::vector<TxFile>& files) {
  // The trimmed note is both tested and passed on, so a note of nothing but white space refuses.
  const std::string trimmedNote(trimWhiteSpace(note));
  if (trimmedNote.empty()) return false;
  const std::optional<BookDoc> doc = actionable_(docId);
  if (!doc || doc->status != BookDocStatus::pending || !doc->currentStep()) return false;
  const std::optional<BookDoc> returned =
      returnOpenDoc(*doc, actor_(), files, setup_.docLiveSteps(*doc), trimmedNote);
  if (!returned) return false;
  saveDoc_(*returned);
  keepEventFiles_(*doc, files);
  return true;
}

bool DocDesk::reviseDoc(const std::string& docId, const DocRevision& revision, const std::vector<TxFile>& files) {
  const std::optional<BookDoc> doc = docIn(docId, core_.rows().currentBookId);
  if (!doc || !members_.canActOn(*doc)) return false;
  DocRevision scaled = revision;
  // Any receiving amount the caller put in the revision is replaced by the one worked out from the
  // document and the new amount.
  scaled.toAmountCents = revisedToAmountCents(*doc, revision.amountCents);
  // The cashier step is added before resubmitting, so that the document cannot pass its last step
  // without it.
  const BookDoc withCashier = withRequiredCashier_(*doc);
  const std::optional<DocAdvance> moved =
      resubmitReturnedDoc(withCashier, actor_(), scaled, files, setup_.docLiveSteps(*doc));
  if (!moved) return false;
  // Resubmitting can already pass the last step. settleDoc then stores the finished document
  // itself, so saveDoc_ is needed only on the other path.
  if (moved->passedLast) {
    if (!settleDoc(moved->doc)) return false;
  } else {
    saveDoc_(moved->doc);
  }
  keepEventFiles_(*doc, files);
  // Revised attachments are uploaded as well as the files of this action; an unset list adds
  // nothing.
  if (revision.attachments) keepEventFiles_(*doc, *revision.attachments);
  return true;
}

bool DocDesk::voidDoc(const std::string& docId, const std::vector<TxFile>& files) {
  const std::optional<BookDoc> doc = docIn(docId, core_.rows().currentBookId);
  if (!doc || !members_.canActOn(*doc)) return false;
  // May return none, and then nothing is saved or uploaded.
  const std::optional<BookDoc> voided = voidReturnedDoc(*doc, actor_(), files);
  if (!voided) return false;
  saveDoc_(*voided);
  keepEventFiles_(*doc, files);
  return true;
}

// ---- shared steps ------------------------------------------------------------------

bool DocDesk::advance_(const BookDoc& doc, const std::string& action, const std::vector<TxFile>& files,
                       const std::string& note, std::optional<std::int64_t> payCents) {
  // The common end of approving, preparing, dunning and paying: add a missing cashier step, move
  // the document on, then settle or save it.
  const BookDoc withCashier = withRequiredCashier_(doc);
  const std::optional<DocAdvance> moved =
      advanceOpenDoc(withCashier, action, actor_(), files, note, setup_.docLiveSteps(doc));
  if (!moved) return false;
  if (moved->passedLast) {
    // A refused settlement returns before anything is stored, so the document stays at its current
    // step and can be tried again.
    if (!settleDoc(moved->doc, payCents)) return false;
  } else {
    saveDoc_(moved->doc);
  }
  // Comes last, so files of a refused action are not queued for upload.
  keepEventFiles_(doc, files);
  return true;
}

// Documents stored before their route ended with a cashier step gain the live
// route's last one, so that someone pays them before they settle.
BookDoc DocDesk::withRequiredCashier_(const BookDoc& doc) const {
  // The result is a changed copy; it reaches the state only when the caller saves or settles it.
  if (!needsCashier(doc.kind) || hasCashier(doc.steps)) return doc;
  const std::vector<DocStep> live = setup_.docLiveSteps(doc);
  const auto cashier = std::find_if(live.rbegin(), live.rend(),
                                    [](const DocStep& step) { return step.type == DocStepType::cashier; });
  if (cashier == live.rend()) return doc;
  std::vector<DocStep> steps = doc.steps;
  // Only the cashier step is taken over. Stored steps [approve] with the live route [approve,
  // prepare, cashier] become [approve, cashier].
  steps.push_back(*cashier);
  BookDocChanges changes;
  changes.steps = std::move(steps);
  return doc.copyWith(changes);
}

void DocDesk::putDoc_(const BookDoc& doc) {
  // Changes a copy of the list and then swaps it in whole. A known document keeps its place, a new
  // one goes to the end. This touches memory only; queuing, notifying and persisting are left to
  // the caller.
  std::vector<BookDoc> docs = core_.rows().docs;
  const auto same = std::find_if(docs.begin(), docs.end(), [&](const BookDoc& each) {
    return each.id == doc.id && each.bookId == doc.bookId;
  });
  if (same == docs.end()) {
    docs.push_back(doc);
  } else {
    *same = doc;
  }
  core_.rows().docs = std::move(docs);
}

void DocDesk::saveDoc_(const BookDoc& doc) {
  core_.enqueueKeys(doc.bookId, {"doc:" + doc.id});
  putDoc_(doc);
  // Must follow putDoc_, so that listeners read the new version.
  core_.notifyListeners();
  core_.persistLedgerSoon();
}

// Event files, like the document's attachments, go to the document's own bucket.
void DocDesk::keepEventFiles_(const BookDoc& doc, const std::vector<TxFile>& files) {
  // Files of a book kept on this device only are not uploaded.
  if (files.empty() || !isCloudBook_(doc.bookId)) return;
  core_.sync().wantUpload(doc.bookId, doc.id, files);
}

}  // namespace voma
