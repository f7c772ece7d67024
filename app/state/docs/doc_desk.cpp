// Looking documents up, submitting them, and the paying account a cashier last used.
#include "state/docs/doc_desk.h"

#include <QDebug>
#include <QSettings>
#include <algorithm>

#include "domain/access/doc_route.h"
#include "domain/common/json.h"
#include "domain/pairing/member_device.h"
#include "state/members/book_members.h"
#include "state/preferences.h"
#include "state/setup/book_setup.h"
#include "state/user_choices.h"
#include "state/docs/doc_host.h"
#include "state/docs/doc_submission.h"
#include "state/state_core.h"

namespace voma {
namespace {

const QString kFromAccountsKey = QStringLiteral("doc_last_from_accounts");

// A kind that reaches no case counts as switched off.
bool featureOn(const BookFeatures& features, BookDocKind kind) {
  switch (kind) {
    case BookDocKind::reimburse: return features.reimburse;
    case BookDocKind::advance: return features.advance;
    case BookDocKind::collect: return features.collect;
    case BookDocKind::expense: return features.expense;
    case BookDocKind::income: return features.income;
    case BookDocKind::transfer: return features.transfer;
    case BookDocKind::payment: return features.payment;
  }
  return false;
}

bool addRight(const ResolvedPerms& perms, BookDocKind kind) {
  switch (kind) {
    case BookDocKind::reimburse: return perms.addReimburse;
    case BookDocKind::advance: return perms.addAdvance;
    case BookDocKind::collect: return perms.addCollect;
    case BookDocKind::expense: return perms.addExpense;
    case BookDocKind::income: return perms.addIncome;
    case BookDocKind::transfer: return perms.addTransfer;
    case BookDocKind::payment: return perms.addPayment;
  }
  return false;
}

// Judges a cashier by the type of transaction the document settles into, not by the document's
// kind: whoever may add expenses may pay a document that settles as an expense, even without the
// right to apply for that kind.
bool addsTxType(const ResolvedPerms& perms, TxType type) {
  switch (type) {
    case TxType::expense: return perms.addExpense;
    case TxType::income: return perms.addIncome;
    case TxType::transfer: return perms.addTransfer;
  }
  return false;
}

// An id that is set but empty means no account, the same as an unset one.
bool given(const std::optional<std::string>& id) { return id && !id->empty(); }

std::string upper(std::string text) {
  // The lambda takes an unsigned char because std::toupper is undefined for negative values, which
  // a plain char may hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

}  // namespace

// ---- look-ups -----------------------------------------------------------------

std::optional<BookDoc> DocDesk::docIn(const std::string& docId, const std::string& bookId) const {
  // Both ids must match, so an id from another book finds nothing. The caller gets a copy, which
  // stays valid when putDoc_ replaces the whole list.
  const auto& docs = core_.rows().docs;
  const auto found =
      std::find_if(docs.begin(), docs.end(), [&](const BookDoc& doc) { return doc.id == docId && doc.bookId == bookId; });
  if (found == docs.end()) return std::nullopt;
  return *found;
}

std::vector<BookDoc> DocDesk::docsOf(const std::string& bookId) const {
  std::vector<BookDoc> docs;
  for (const BookDoc& doc : core_.rows().docs) {
    if (doc.bookId == bookId) docs.push_back(doc);
  }
  // Stable, so documents with the same happenedAt keep their stored order.
  std::stable_sort(docs.begin(), docs.end(),
                   [](const BookDoc& a, const BookDoc& b) { return a.happenedAt > b.happenedAt; });
  return docs;
}

bool DocDesk::canApply(BookDocKind kind) const {
  const std::string& bookId = core_.rows().currentBookId;
  // The switch comes before the role: an owner needs no add right, but cannot apply for a kind the
  // book has turned off either.
  if (!featureOn(core_.rows().featuresOf(bookId), kind)) return false;
  const Person me = members_.meOf(bookId);
  return me.role == MemberRole::owner || addRight(members_.permsOf(me, bookId), kind);
}

std::vector<Account> DocDesk::cashierAccounts(const BookDoc& doc) const {
  // Expects a document of the current book: the member's right is checked there, while the
  // accounts come from doc.bookId.
  const Person me = members_.meOf(core_.rows().currentBookId);
  if (me.role != MemberRole::owner && !addsTxType(members_.permsOf(me, core_.rows().currentBookId), txTypeOfDoc(doc.kind))) {
    return {};
  }
  std::vector<Account> allowed;
  for (const Account& account : members_.visibleAccountsOf(doc.bookId)) {
    // Upper case first, so that "btc" is left out just like "BTC".
    const std::string currency = upper(account.currency);
    if (account.hidden || currency == "BTC" || currency == "ETH") continue;
    if (members_.canWriteAccount(doc.bookId, account.id)) allowed.push_back(account);
  }
  return allowed;
}

std::optional<std::string> DocDesk::defaultDocFromAccount(const BookDoc& doc) const {
  // The document's own account comes first and is not compared with the allowed ones here;
  // cashierDoc does that when the payment is confirmed. After it come the remembered account and
  // then the first allowed one, and none if the cashier may pay from no account.
  if (given(doc.fromAccountId)) return doc.fromAccountId;
  const std::vector<Account> allowed = cashierAccounts(doc);
  if (allowed.empty()) return std::nullopt;
  if (const auto remembered = fromAccounts_.find(fromAccountKey_(doc)); remembered != fromAccounts_.end()) {
    // The remembered account may have been hidden or lost its write access since, so it counts
    // only while it is still in the list.
    const bool stillAllowed = std::any_of(allowed.begin(), allowed.end(),
                                          [&](const Account& account) { return account.id == remembered->second; });
    if (stillAllowed) return remembered->second;
  }
  return allowed.front().id;
}

// ---- submitting ----------------------------------------------------------------

std::optional<BookDoc> DocDesk::submitDoc(const DocSubmission& s) {
  // All refusals stand before the first change, so a refused submission leaves no document behind.
  // An amount of zero passes, a negative one does not.
  if (s.amountCents < 0 || s.feeOutCents < 0 || s.feeInCents < 0) return std::nullopt;
  if (s.corp && (s.kind != BookDocKind::payment || !setup_.canApplyCorp())) return std::nullopt;
  // Only a transfer carries fees; settleDoc holds to the same rule.
  if (s.kind != BookDocKind::transfer && (s.feeOutCents > 0 || s.feeInCents > 0)) return std::nullopt;
  const bool applied = s.kind == BookDocKind::reimburse || s.kind == BookDocKind::advance ||
                       s.kind == BookDocKind::collect || s.kind == BookDocKind::payment;
  // A corp payment has already passed canApplyCorp, so canApply is not asked for it.
  if (applied && !s.corp && !canApply(s.kind)) return std::nullopt;
  if (s.kind == BookDocKind::advance && !given(s.toAccountId)) return std::nullopt;
  if (s.kind == BookDocKind::payment && !given(s.fromAccountId)) return std::nullopt;
  std::optional<ReimbursePayee> payee;
  if (s.kind == BookDocKind::reimburse) {
    // A reimbursement needs a payee that is still among the user's choices. What is found is
    // stored in the document beside the payeeId.
    payee = s.payeeId ? choices_.reimbursePayee(*s.payeeId) : std::nullopt;
    if (!payee) return std::nullopt;
  }
  if (sameAccount_(s.kind, s.fromAccountId, s.toAccountId)) return std::nullopt;
  members_.stampOwnerAlias();

  const std::string bookId = core_.rows().currentBookId;
  BookDoc doc;
  doc.id = core_.nextId("doc");
  doc.bookId = bookId;
  doc.kind = s.kind;
  doc.status = BookDocStatus::pending;
  // The route is written into the document, which starts at its first step, index 0. A corp
  // payment takes corpSteps instead of the steps set up for its kind.
  doc.steps = s.corp ? setup_.corpSteps(bookId) : setup_.pipelineSteps(bookId, s.kind);
  doc.stepIndex = 0;
  doc.amountCents = s.amountCents;
  doc.happenedAt = s.happenedAt;
  doc.applicantId = members_.meOf(bookId).id;
  doc.reason = s.reason;
  doc.fromAccountId = s.fromAccountId;
  doc.toAccountId = s.toAccountId;
  doc.receivableAccountId = s.receivableAccountId;
  doc.payeeId = s.payeeId;
  doc.payee = payee;
  doc.categoryId = s.categoryId;
  doc.toAmountCents = s.toAmountCents;
  doc.version = 1;
  doc.filesReady = true;
  doc.feeOutCents = s.feeOutCents;
  doc.feeInCents = s.feeInCents;
  doc.feeCategoryId = s.feeCategoryId;
  doc.files = s.files;
  // The history opens with the submission itself, with the reason as its note and the applicant as
  // its actor.
  BookDocEvent submitted;
  submitted.at = Clock::now();
  submitted.actorId = doc.applicantId;
  submitted.action = "submit";
  submitted.note = s.reason;
  submitted.deviceId = actor_().deviceId;
  doc.events = {submitted};

  // nextId has just made the id, so the document is appended directly instead of going through
  // putDoc_. It is in the list before the listeners are told.
  core_.rows().docs.push_back(doc);
  keepEventFiles_(doc, s.files);
  core_.enqueueKeys(bookId, {"doc:" + doc.id});
  core_.notifyListeners();
  core_.persistLedgerSoon();
  return doc;
}

bool DocDesk::sameAccount_(BookDocKind kind, const std::optional<std::string>& from,
                           const std::optional<std::string>& to) const {
  // Only kinds that move money between two accounts can clash. A transfer from "a" to "a" gives
  // true; an expense with the same two ids, or a transfer with one of them missing, gives false.
  const bool crossing = kind == BookDocKind::advance || kind == BookDocKind::collect || kind == BookDocKind::transfer;
  return crossing && given(from) && given(to) && *from == *to;
}

bool DocDesk::isCloudBook_(const std::string& bookId) const {
  const Book* found = core_.bookById(bookId);
  return !found || found->mode != BookMode::local;
}

DocActor DocDesk::actor_() const {
  DocActor actor;
  actor.memberId = members_.meOf(core_.rows().currentBookId).id;
  // An id that does not have the form of a device id is left out, and the events made with this
  // actor then name no device.
  if (looksLikeDeviceId(core_.thisDevice().deviceId)) actor.deviceId = core_.thisDevice().deviceId;
  return actor;
}

// ---- the remembered paying account ------------------------------------------------

std::string DocDesk::fromAccountKey_(const BookDoc& doc) const {
  // Dumping a JSON array quotes each part, so ids holding a separator cannot run together into the
  // same key. Book "b1", kind name "payment" and member "m1" give ["b1","payment","m1"].
  const Json key = Json::array({doc.bookId, std::string(bookDocKindName(doc.kind)), members_.meOf(doc.bookId).id});
  return key.dump();
}

void DocDesk::rememberFromAccount_(const BookDoc& doc, const std::string& accountId) {
  fromAccounts_[fromAccountKey_(doc)] = accountId;
  Json all = Json::object();
  for (const auto& [key, account] : fromAccounts_) all[key] = account;
  // The text is finished before the task starts and is captured by value, so the write does not
  // depend on later changes to the map. It holds all remembered accounts, not just the new one.
  const QString text = QString::fromStdString(all.dump());
  core_.trackWrite(Pending::start([this, text]() -> QCoro::Task<> {
    writePreference(core_.preferences(), kFromAccountsKey, text);
    co_return;
  }));
}

void DocDesk::loadFromPreferences(QSettings& preferences) {
  // Emptied first, so a failed read leaves no accounts from an earlier load.
  fromAccounts_.clear();
  try {
    // A preference that was never written reads as "{}" and gives an empty map without a warning.
    const Json stored = Json::parse(readPreferenceText(preferences, kFromAccountsKey).value_or("{}"));
    if (!stored.is_object()) throw std::runtime_error("not an object");
    // Filled apart and moved over at the end: one value that is not a string throws, and then none
    // of the entries is taken.
    std::map<std::string, std::string> read;
    for (const auto& [key, value] : stored.items()) read[key] = value.get<std::string>();
    fromAccounts_ = std::move(read);
  } catch (const std::exception&) {
    qWarning().noquote() << "voma docs: the remembered paying accounts could not be read; starting without them";
  }
}

}  // namespace voma
