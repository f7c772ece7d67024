// Posting entries: the checks in their fixed order, the approval route, the
// transaction built from the accounts and rates, and its commit in the
// background (vault row, outbox, push). A failed row write is kept and tried again
// before the next transaction write and at every flush.
#include <QDebug>
#include <algorithm>

#include "domain/access/doc_route.h"
#include "domain/pairing/member_device.h"
#include "domain/common/sha256.h"
#include "domain/money/transfer_math.h"
#include "domain/money/tx_base.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/docs/doc_desk.h"

#include <QCoro/QCoroTimer>

namespace voma {
namespace {

// There is no default label, so a type without a case reaches the final return and counts as
// switched off, and addTx denies it.
bool featureOf(const BookFeatures& features, TxType type) {
  switch (type) {
    case TxType::expense: return features.expense;
    case TxType::income: return features.income;
    case TxType::transfer: return features.transfer;
  }
  return false;
}

// The fallback is refusal: a type without a case gives a member no right to add it, whatever the
// permissions hold.
bool addRightOf(const ResolvedPerms& perms, TxType type) {
  switch (type) {
    case TxType::expense: return perms.addExpense;
    case TxType::income: return perms.addIncome;
    case TxType::transfer: return perms.addTransfer;
  }
  return false;
}

// Here false means that no approval is needed, not that something is refused. That is harmless as
// a fallback because addTx asks addRightOf first, which already turns away a type without a case.
bool approvalOf(const ResolvedPerms& perms, TxType type) {
  switch (type) {
    case TxType::expense: return perms.approveExpense;
    case TxType::income: return perms.approveIncome;
    case TxType::transfer: return perms.approveTransfer;
  }
  return false;
}

// The expense fallback only satisfies the return type as far as addTx is concerned, since
// featureOf has denied a type without a case before this is called.
BookDocKind docKindOf(TxType type) {
  switch (type) {
    case TxType::expense: return BookDocKind::expense;
    case TxType::income: return BookDocKind::income;
    case TxType::transfer: return BookDocKind::transfer;
  }
  return BookDocKind::expense;
}

std::int64_t nowMillis() { return Clock::toMillis(Clock::now()); }

}  // namespace

// ---- posting -------------------------------------------------------------------

PostTxResult AppState::addTx(const std::string& accountId, std::int64_t amountCents,
                             const std::optional<std::string>& categoryId, TimePoint happenedAt, TxType type,
                             const TxExtras& extras) {
  const std::string bookId = currentBookId;
  // The account and feature checks bind everyone, the owner included. The role checks further down
  // are skipped for the owner.
  if (!members_->canWriteAccount(bookId, accountId)) return PostTxResult::denied;
  if (extras.toAccountId && !members_->canWriteAccount(bookId, *extras.toAccountId)) return PostTxResult::denied;
  if (!featureOf(featuresOf(bookId), type)) return PostTxResult::denied;
  const Person me = members_->meOf(bookId);
  if (me.role != MemberRole::owner) {
    const ResolvedPerms perms = members_->permsOf(me, bookId);
    if (!addRightOf(perms, type)) return PostTxResult::denied;
    if (!perms.coversAccount(accountId)) return PostTxResult::denied;
    if (extras.toAccountId && !perms.coversAccount(*extras.toAccountId)) return PostTxResult::denied;
    // A member whose entries need approval leaves through this branch either way. No row is
    // appended to transactions here; the entry travels as a document, and the result is pending if
    // submitDoc returned one and denied if it did not.
    if (approvalOf(perms, type)) {
      if (!docAccountsAllowed_(accountId, extras.toAccountId)) return PostTxResult::denied;
      DocSubmission submission;
      submission.amountCents = amountCents;
      submission.files = extras.files;
      submission.happenedAt = happenedAt;
      submission.kind = docKindOf(type);
      submission.reason = extras.note;
      submission.fromAccountId = accountId;
      submission.toAccountId = extras.toAccountId;
      submission.categoryId = categoryId;
      // The incoming amount is handed over for a transfer only; for an expense or an income the
      // field keeps its default even if the extras carry a value.
      if (type == TxType::transfer) submission.toAmountCents = extras.toAmountCents;
      submission.feeOutCents = extras.feeOutCents;
      submission.feeInCents = extras.feeInCents;
      submission.feeCategoryId = extras.feeCategoryId;
      return submitDoc(submission) ? PostTxResult::pending : PostTxResult::denied;
    }
  }
  if (!account(accountId) || amountCents < 0) return PostTxResult::denied;
  // Both values describe the list before the append and must be taken now, because push_back may
  // move the rows to a new buffer and does change the size.
  const Tx* dataBefore = transactions.data();
  const std::size_t sizeBefore = transactions.size();
  const std::optional<Tx> posted = postTx_(accountId, amountCents, categoryId, std::nullopt, happenedAt, type, extras);
  // The change is reported only when exactly one row was added. The old size is then also the
  // index of the new row: with 7 rows before, the entry sits at index 7.
  if (posted && transactions.size() == sizeBefore + 1) {
    noteTxChange_(TxChange{std::nullopt, transactions.back(), sizeBefore}, dataBefore, sizeBefore);
  }
  notifyListeners();
  return posted ? PostTxResult::posted : PostTxResult::denied;
}

// Makes the entry in memory and, if persist is set, starts its write. It checks accounts and
// amounts but no permissions, so a caller has to settle those first, as addTx does. With persist
// false the row is only appended, and storing it is left to the caller.
std::optional<Tx> AppState::postTx_(const std::string& accountId, std::int64_t amountCents,
                                    const std::optional<std::string>& categoryId,
                                    const std::optional<std::string>& docId, TimePoint happenedAt, TxType type,
                                    const TxExtras& extras, bool persist, const std::string& settlementPart) {
  const std::string bookId = currentBookId;
  // An account with the right id but in another book counts as not found. The result is a copy, so
  // it stays valid whatever happens to the accounts list.
  auto inBook = [&](const std::string& id) -> std::optional<Account> {
    const auto found = std::find_if(accounts.begin(), accounts.end(),
                                    [&](const Account& each) { return each.id == id && each.bookId == bookId; });
    if (found == accounts.end()) return std::nullopt;
    return *found;
  };
  const std::optional<Account> from = inBook(accountId);
  if (!from || amountCents < 0) return std::nullopt;
  std::optional<Account> to;
  if (extras.toAccountId) to = inBook(*extras.toAccountId);
  // After this line a transfer has a destination in the same book that differs from its source,
  // which is why the code below may read to->currency without asking again.
  if (type == TxType::transfer && (!to || to->id == from->id)) return std::nullopt;

  std::string id;
  if (docId) {
    // The id is derived from the document and the settlement part, so posting the same part twice
    // arrives at the same id, while two parts of one document get different ones. It is 55
    // characters long: the 7 of the prefix and 48 hex digits of the hash.
    id = "tx-doc-" + sha256Hex(*docId + settlementPart).substr(0, 48);
    if (const auto existing = txById(id)) {
      // A repeated posting that agrees in type, amount and both accounts returns the existing row
      // and writes nothing. If one of these differs, it is refused, so a settled document is
      // neither doubled nor altered.
      const bool same = existing->type == type && existing->amountCents == amountCents &&
                        existing->accountId == accountId && existing->toAccountId == extras.toAccountId;
      if (same) return existing;
      return std::nullopt;
    }
  }

  const std::string base = book().baseCurrency;
  std::optional<std::int64_t> incoming;
  if (type == TxType::transfer) {
    incoming = incomingFor(amountCents, from->currency, to->currency, extras.toAmountCents);
  }
  // The view points into the string held by `to`, so `to` must stay alive and unchanged until
  // transferBaseCents has run.
  std::optional<std::string_view> toCurrency;
  if (to) toCurrency = to->currency;
  const BaseCentsConverter converter = [this](std::int64_t amount, std::string_view currency) {
    return baseCents(amount, std::string(currency));
  };

  Tx tx;
  // nextId is called only for an entry without a document, so document postings use up no counter
  // value.
  tx.id = docId ? id : nextId("tx");
  tx.bookId = bookId;
  tx.type = type;
  tx.amountCents = amountCents;
  tx.currency = from->currency;
  tx.baseCents = transferBaseCents(amountCents, base, converter, from->currency, incoming, toCurrency);
  // A transfer is left without a base rate and base currency; its base value comes from
  // transferBaseCents alone.
  if (type != TxType::transfer) {
    tx.baseRate = baseRateOf(from->currency, base, fxOf(bookId));
    tx.baseCurrency = base;
  }
  tx.accountId = accountId;
  tx.toAccountId = extras.toAccountId;
  tx.toAmountCents = type == TxType::transfer ? incoming : extras.toAmountCents;
  tx.categoryId = categoryId;
  tx.memberId = extras.memberId.value_or(device.deviceId);
  tx.happenedAt = happenedAt;
  tx.note = extras.note;
  tx.docId = docId;
  tx.files = extras.files;
  if (!docId) {
    OpFields fields;
    fields.txType = std::string(txTypeName(type));
    fields.toCents = amountCents;
    fields.toCurrency = from->currency;
    fields.subjectId = tx.id;
    tx.records = {op("add", "tx", fields)};
  }
  tx.at = nowMillis();
  // The row is in the list before its write starts, so a returned entry is not yet proof that it
  // is stored. The task works on its own copy and is not affected by later changes to the list.
  transactions.push_back(tx);
  if (persist) trackWrite(startTask_([this, tx](LifeWatch) { return commitPostedTx_(tx); }));
  return tx;
}

// ---- the approval route ------------------------------------------------------------

std::optional<BookDoc> AppState::submitDoc(const DocSubmission& submission) { return docDesk_->submitDoc(submission); }

// ---- the background commit ---------------------------------------------------------

QCoro::Task<> AppState::commitPostedTx_(Tx tx) { co_await savePostedTx_(std::move(tx)); }

// Tells whether the row itself was written. The entry is taken by value because the coroutine goes
// on after its caller has returned.
QCoro::Task<bool> AppState::savePostedTx_(Tx tx) {
  const LifeWatch alive = lifetime_.watch();
  // The catalog carries the id counter; its failure is not this entry's. The row
  // joins the transaction chain at once, so that an edit or a delete made before
  // the catalog is written is still written after it.
  const Pending catalog = persistCatalog();
  // These steps run in commitTxRow_ after the row is written, so the outbox does not name an entry
  // the vault lacks. The outbox write is awaited before the push begins.
  TxTail tail = [this, alive, tx]() -> QCoro::Task<> {
    if (isCloudBook_(tx.bookId) && !tx.accountId.empty()) sync_->wantUpload(tx.bookId, tx.accountId, tx.files);
    enqueue_(tx.bookId, {"tx:" + tx.id});
    const Pending outbox = persistOutbox_();
    co_await outbox.settled();
    alive.check();
    sync_->pushCloud(tx.bookId);
  };
  std::vector<TxTail> tails{std::move(tail)};
  // A QCoro task starts running when it is called, so the row write is already requested before
  // the catalog is awaited on the next line.
  QCoro::Task<bool> row = commitTxRow_(tx, false, std::move(tails));
  co_await catalog.settled();
  alive.check();
  const bool written = co_await std::move(row);
  alive.check();
  co_return written;
}

QCoro::Task<bool> AppState::commitTxRow_(Tx tx, bool gone, std::vector<TxTail> tails) {
  const LifeWatch alive = lifetime_.watch();
  const std::pair<std::string, std::string> key{tx.bookId, tx.id};
  // A newer write of the same row replaces the one that failed, but its follow-up steps must not
  // be lost. A failed add with step A followed by an edit with step B becomes one write, then A,
  // then B. The old record is erased before the retry below, which would otherwise write the
  // outdated row again.
  if (const auto earlier = unwrittenTxs_.find(key); earlier != unwrittenTxs_.end()) {
    std::vector<TxTail> all = std::move(earlier->second.tails);
    all.insert(all.end(), tails.begin(), tails.end());
    tails = std::move(all);
    unwrittenTxs_.erase(earlier);
  }
  retryUnwrittenTxs_();
  const Pending write = gone ? forgetTx(tx) : persistTx(tx);
  bool failed = false;
  try {
    co_await write;
    alive.check();
  } catch (const std::exception&) {
    failed = true;
  }
  if (failed) {
    qWarning().noquote() << "voma tx" << QString::fromStdString(tx.id) << "not written; kept for the next write";
    // The steps are stored with the row, so the upload request and the outbox entry wait until a
    // later attempt succeeds.
    unwrittenTxs_[key] = UnwrittenTx{tx, gone, std::move(tails)};
    co_return false;
  }
  for (const TxTail& each : tails) {
    co_await each();
    alive.check();
  }
  co_return true;
}

void AppState::retryUnwrittenTxs_() {
  if (unwrittenTxs_.empty()) return;
  // The whole batch is taken out before anything starts, because each commitTxRow_ below calls
  // back into this method and would otherwise start the same rows again.
  auto pending = std::exchange(unwrittenTxs_, {});
  for (auto& [key, unwritten] : pending) {
    trackWrite(startTask_([this, unwritten = std::move(unwritten)](LifeWatch) -> QCoro::Task<> {
      // The result can be ignored: a row that fails again is put back into unwrittenTxs_ by
      // commitTxRow_ itself.
      co_await commitTxRow_(unwritten.tx, unwritten.gone, unwritten.tails);
    }));
  }
}

// ---- outbox ------------------------------------------------------------------------

bool AppState::isCloudBook_(const std::string& bookId) const {
  // A book that is not found counts as a cloud book here, so its changes still ask for uploads.
  // livesOnServer_ answers the opposite for the same case, so the two are not interchangeable.
  const Book* found = bookById(bookId);
  return !found || found->mode != BookMode::local;
}

bool AppState::livesOnServer_(const std::string& bookId) const {
  const Book* found = bookById(bookId);
  return found && found->mode != BookMode::local;
}

void AppState::enqueue_(const std::string& bookId, const std::vector<std::string>& keys) {
  // The idle sync is woken only when enqueue returns true.
  if (sync_->enqueue(bookId, keys)) sync_->wakeIdleSync(bookId);
}

// The outbox is stored as it is when the write runs, so nothing of a burst that
// joined it is left out.
Pending AppState::persistOutbox_() {
  return enqueueJoined_(outboxWriteWaiting_, outboxChain_, QStringLiteral("outbox"),
                        [this] { return sync_->writeOutbox(*prefs_); });
}

}  // namespace voma
