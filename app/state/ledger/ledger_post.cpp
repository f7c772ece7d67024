// Posting entries: the checks in their fixed order, the approval route, the
// entry built from the accounts and rates, and its commit in the background
// (vault row, outbox, push); and the questions the entry sheet asks before it saves.
#include <algorithm>

#include "domain/common/sha256.h"
#include "domain/money/currencies.h"
#include "domain/money/transfer_math.h"
#include "domain/money/tx_base.h"
#include "state/docs/doc_submission.h"
#include "state/figures/figure_walk.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "state/sync_coordination.h"

namespace voma {
namespace {

// Turns what the user typed into a posted entry, or into a document when the member's entries need
// approval. addTx runs the checks and picks the route; postTx builds the entry and appends it to
// the rows in memory, so callers see it before anything is written. commitPostedTx_ then writes
// the row in the background, and its follow-up queues uploads and the outbox key and pushes the
// book. The const methods at the end answer the same permission and approval questions without
// posting, from the same small helpers as addTx, so a new entry type has to be added to each
// helper.
bool featureOf(const BookFeatures& features, TxType type) {
  switch (type) {
    case TxType::expense: return features.expense;
    case TxType::income: return features.income;
    case TxType::transfer: return features.transfer;
  }
  // A value outside the enum counts as switched off.
  return false;
}

bool addRightOf(const ResolvedPerms& perms, TxType type) {
  switch (type) {
    case TxType::expense: return perms.addExpense;
    case TxType::income: return perms.addIncome;
    case TxType::transfer: return perms.addTransfer;
  }
  return false;
}

// False means that no approval is needed, so the fallback is the permissive answer here. addTx
// asks addRightOf first, which refuses an unknown type before this matters.
bool approvalOf(const ResolvedPerms& perms, TxType type) {
  switch (type) {
    case TxType::expense: return perms.approveExpense;
    case TxType::income: return perms.approveIncome;
    case TxType::transfer: return perms.approveTransfer;
  }
  return false;
}

BookDocKind docKindOf(TxType type) {
  switch (type) {
    case TxType::expense: return BookDocKind::expense;
    case TxType::income: return BookDocKind::income;
    case TxType::transfer: return BookDocKind::transfer;
  }
  return BookDocKind::expense;
}

DocSubmission submissionOf(const std::string& accountId, std::int64_t amountCents,
                           const std::optional<std::string>& categoryId, TimePoint happenedAt, TxType type,
                           const TxExtras& extras) {
  DocSubmission submission;
  submission.amountCents = amountCents;
  submission.files = extras.files;
  submission.happenedAt = happenedAt;
  submission.kind = docKindOf(type);
  submission.reason = extras.note;
  submission.fromAccountId = accountId;
  submission.toAccountId = extras.toAccountId;
  submission.categoryId = categoryId;
  // An incoming amount has a meaning only between two accounts, so other types leave it unset.
  if (type == TxType::transfer) submission.toAmountCents = extras.toAmountCents;
  submission.feeOutCents = extras.feeOutCents;
  submission.feeInCents = extras.feeInCents;
  submission.feeCategoryId = extras.feeCategoryId;
  return submission;
}

std::int64_t postedAtMillis() { return Clock::toMillis(Clock::now()); }

}  // namespace

// ---- posting -------------------------------------------------------------------

PostTxResult BookLedger::addTx(const std::string& accountId, std::int64_t amountCents,
                               const std::optional<std::string>& categoryId, TimePoint happenedAt, TxType type,
                               const TxExtras& extras) {
  // Refusals come in a fixed order: write access to the accounts, the book's feature switch, then
  // the member's own rights. The owner skips the last group and the approval route.
  BookRows& rows = core_.rows();
  const std::string bookId = rows.currentBookId;
  if (!members_.canWriteAccount(bookId, accountId)) return PostTxResult::denied;
  if (extras.toAccountId && !members_.canWriteAccount(bookId, *extras.toAccountId)) return PostTxResult::denied;
  if (!featureOf(rows.featuresOf(bookId), type)) return PostTxResult::denied;
  const Person me = members_.meOf(bookId);
  if (me.role != MemberRole::owner) {
    const ResolvedPerms perms = members_.permsOf(me, bookId);
    if (!addRightOf(perms, type)) return PostTxResult::denied;
    if (!perms.coversAccount(accountId)) return PostTxResult::denied;
    if (extras.toAccountId && !perms.coversAccount(*extras.toAccountId)) return PostTxResult::denied;
    if (approvalOf(perms, type)) {
      // Checked before the document is made, so that an account whose currency does not count in
      // hundredths is refused and no pending document appears. approvalBlockedByCrypto gives the
      // entry sheet the same answer in advance.
      if (!docAccountsAllowed_(accountId, extras.toAccountId)) return PostTxResult::denied;
      const auto doc = host_.submitDoc(submissionOf(accountId, amountCents, categoryId, happenedAt, type, extras));
      // This route ends here: no entry is added and no listener is notified by this method. An
      // empty answer from submitDoc counts as a refusal.
      return doc ? PostTxResult::pending : PostTxResult::denied;
    }
  }
  if (!visibleAccount_(accountId) || amountCents < 0) return PostTxResult::denied;
  std::vector<Tx>& transactions = rows.transactions;
  // Address and length are taken before postTx appends. If the append reallocates the vector, the
  // old address is good for comparing and must not be dereferenced.
  const Tx* dataBefore = transactions.data();
  const std::size_t sizeBefore = transactions.size();
  const std::optional<Tx> posted = postTx(accountId, amountCents, categoryId, std::nullopt, happenedAt, type, extras);
  if (posted && transactions.size() == sizeBefore + 1) {
    // An addition has no earlier version, hence the empty first field, and the new entry's index
    // equals the old length: with 5 entries before, it sits at 5.
    host_.noteTxChange(TxChange{std::nullopt, transactions.back(), sizeBefore}, dataBefore, sizeBefore);
  }
  core_.notifyListeners();
  return posted ? PostTxResult::posted : PostTxResult::denied;
}

// Checks accounts and amount but no member rights, and does not notify listeners; both are the
// caller's part. With persist false the entry exists in memory only.
std::optional<Tx> BookLedger::postTx(const std::string& accountId, std::int64_t amountCents,
                                     const std::optional<std::string>& categoryId,
                                     const std::optional<std::string>& docId, TimePoint happenedAt, TxType type,
                                     const TxExtras& extras, bool persist, const std::string& settlementPart) {
  BookRows& rows = core_.rows();
  const std::string bookId = rows.currentBookId;
  auto inBook = [&](const std::string& id) -> std::optional<Account> {
    const Account* found = rows.openBookAccount(id);
    if (!found) return std::nullopt;
    return *found;
  };
  const std::optional<Account> from = inBook(accountId);
  if (!from || amountCents < 0) return std::nullopt;
  std::optional<Account> to;
  if (extras.toAccountId) to = inBook(*extras.toAccountId);
  // A transfer needs a second account in this book that differs from the first; otherwise it would
  // move money onto itself.
  if (type == TxType::transfer && (!to || to->id == from->id)) return std::nullopt;

  std::string id;
  if (docId) {
    // The id is derived from the document and its part, so settling the same part again arrives at
    // the same id instead of a second entry. It is the prefix plus 48 hex digits, 55 characters in
    // all.
    id = "tx-doc-" + sha256Hex(*docId + settlementPart).substr(0, 48);
    if (const auto existing = txById(id)) {
      const bool same = existing->type == type && existing->amountCents == amountCents &&
                        existing->accountId == accountId && existing->toAccountId == extras.toAccountId;
      // A repeat with equal type, amount and accounts returns the entry already there, without a
      // new row. The same id with other figures is refused, and the existing entry is left as it
      // was.
      if (same) return existing;
      return std::nullopt;
    }
  }

  const std::string base = openBaseCurrency_();
  std::optional<std::int64_t> incoming;
  if (type == TxType::transfer) {
    incoming = incomingFor(amountCents, from->currency, to->currency, extras.toAmountCents);
  }
  std::optional<std::string_view> toCurrency;
  if (to) toCurrency = to->currency;
  const BaseCentsConverter converter = [this](std::int64_t amount, std::string_view currency) {
    return baseCents(amount, std::string(currency));
  };

  Tx tx;
  tx.id = docId ? id : core_.nextId("tx");
  tx.bookId = bookId;
  tx.type = type;
  tx.amountCents = amountCents;
  tx.currency = from->currency;
  tx.baseCents = transferBaseCents(amountCents, base, converter, from->currency, incoming, toCurrency);
  // Income and expense book the rate of the day with the entry, so that a later edit can value it
  // at that rate. Transfers carry none.
  if (type != TxType::transfer) {
    tx.baseRate = baseRateOf(from->currency, base, rows.fxOf(bookId));
    tx.baseCurrency = base;
  }
  tx.accountId = accountId;
  tx.toAccountId = extras.toAccountId;
  tx.toAmountCents = type == TxType::transfer ? incoming : extras.toAmountCents;
  tx.categoryId = categoryId;
  // Without a member given, the entry belongs to this device.
  tx.memberId = extras.memberId.value_or(core_.thisDevice().deviceId);
  tx.happenedAt = happenedAt;
  tx.note = extras.note;
  tx.docId = docId;
  tx.files = extras.files;
  // An entry that settles a document gets no "add" record here.
  if (!docId) {
    OpFields fields;
    fields.txType = std::string(txTypeName(type));
    fields.toCents = amountCents;
    fields.toCurrency = from->currency;
    fields.subjectId = tx.id;
    tx.records = {host_.op("add", "tx", fields)};
  }
  tx.at = postedAtMillis();
  rows.transactions.push_back(tx);
  // The task holds its own copy of the entry, as the one in the vector may move or be edited
  // before the write runs.
  if (persist) core_.trackWrite(startTask_([this, tx](LifeWatch) { return commitPostedTx_(tx); }));
  return tx;
}

// The catalog carries the id counter; its failure is not this entry's. The row
// joins the entries' write chain at once, so that an edit or a delete made before
// the catalog is written is still written after it.
QCoro::Task<> BookLedger::commitPostedTx_(Tx tx) {
  const LifeWatch alive = lifetime_.watch();
  const Pending catalog = host_.persistCatalog();
  // The follow-up runs once the row is written. If the write fails, commitTxRow_ keeps it together
  // with the row, so nothing is queued for an entry that the vault does not hold.
  TxTail tail = [this, alive, tx]() -> QCoro::Task<> {
    if (isCloudBook_(tx.bookId) && !tx.accountId.empty()) core_.sync().wantUpload(tx.bookId, tx.accountId, tx.files);
    co_await queueAndPush_(alive, tx.bookId, "tx:" + tx.id);
  };
  std::vector<TxTail> tails{std::move(tail)};
  // A QCoro task starts running when it is called, not when it is awaited, so the row takes its
  // place in the chain here, ahead of the wait for the catalog.
  QCoro::Task<bool> row = commitTxRow_(tx, false, std::move(tails));
  co_await catalog.settled();
  alive.check();
  co_await std::move(row);
  alive.check();
}

QCoro::Task<> BookLedger::queueAndPush_(LifeWatch alive, std::string bookId, std::string key) {
  core_.enqueueKeys(bookId, {key});
  const Pending outbox = core_.persistOutbox();
  // The push waits for the outbox write to finish, so the key has had its chance to reach storage
  // before the network is involved.
  co_await outbox.settled();
  alive.check();
  core_.sync().pushCloud(bookId);
}

// ---- what the entry sheet asks ---------------------------------------------------

bool BookLedger::canCompose(TxType type) const {
  // No account has been chosen yet, so write access and account coverage are not considered; addTx
  // may still refuse the entry.
  const std::string& bookId = core_.rows().currentBookId;
  return featureOf(core_.rows().featuresOf(bookId), type) &&
         addRightOf(members_.permsOf(members_.meOf(bookId), bookId), type);
}

bool BookLedger::txNeedsApproval(TxType type) const {
  const std::string& bookId = core_.rows().currentBookId;
  const Person me = members_.meOf(bookId);
  // The owner is answered first, as in addTx, whatever the approval flags say.
  if (me.role == MemberRole::owner) return false;
  return approvalOf(members_.permsOf(me, bookId), type);
}

bool BookLedger::approvalBlockedByCrypto(TxType type, const std::string& accountId,
                                         const std::optional<std::string>& toAccountId) const {
  return txNeedsApproval(type) && !docAccountsAllowed_(accountId, toAccountId);
}

// No account this member sees may use a currency whose minor units are not hundredths.
bool BookLedger::docAccountsAllowed_(const std::string& accountId, const std::optional<std::string>& toAccountId) const {
  // An account that is not visible passes, so this is no access check. A currency with 0 or 8
  // decimals fails; one with 2 passes.
  auto allowed = [&](const std::string& id) {
    const auto found = visibleAccount_(id);
    return !found || currencyDecimals(found->currency) == 2;
  };
  // An empty or absent id also passes, which lets the sheet ask before both accounts are picked.
  return (accountId.empty() || allowed(accountId)) && (!toAccountId || toAccountId->empty() || allowed(*toAccountId));
}

}  // namespace voma
