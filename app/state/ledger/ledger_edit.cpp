// Editing and deleting entries, and the later rate backfill of foreign-currency
// expenses and incomes. Edits pass the checks posting passes: write access to
// both accounts, the right to compose the new type, and an entry that would need
// approval keeps its money fields.
#include <algorithm>
#include <cmath>

#include "domain/common/white_space.h"
#include "domain/money/transfer_math.h"
#include "domain/money/tx_base.h"
#include "state/figures/figure_walk.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "state/sync_coordination.h"

namespace voma {
namespace {

// Changes entries in memory first and saves them in the background. updateTx and deleteTx check
// the member's rights, alter the shared transaction list, tell the host and the listeners, then
// start a tracked task. That task goes through commitUpdatedTx_ or commitDeletedTx_, which hand
// commitTxRow_ the row and a tail holding the file and sync work that follows the write.
// backfillIncomeExpenseFx also changes rows in place, but commits them one after another itself.
// Each coroutine takes its lifetime watch before its first co_await.
std::int64_t editedAtMillis() { return Clock::toMillis(Clock::now()); }

// Compares by id alone: files {a, b} against others {b, c} give {a}. Called with old and new
// swapped, it yields the added files instead of the removed ones.
std::vector<TxFile> filesNotIn(const std::vector<TxFile>& files, const std::vector<TxFile>& others) {
  std::vector<TxFile> result;
  for (const TxFile& file : files) {
    const bool kept = std::any_of(others.begin(), others.end(), [&](const TxFile& other) { return other.id == file.id; });
    if (!kept) result.push_back(file);
  }
  return result;
}

}  // namespace

bool BookLedger::updateTx(const TxEdit& edit) {
  const std::optional<Tx> old = txById(edit.id);
  if (!old || !members_.canEditTx(*old)) return false;
  const std::optional<Account> acct = visibleAccount_(edit.accountId);
  if (!acct || edit.amountCents < 0) return false;
  const bool transfer = edit.type == TxType::transfer;
  // A transfer edit without a target keeps the old one; other types drop it. An expense turned
  // into a transfer has no old target to fall back on, so it must bring its own or is refused
  // below.
  const std::optional<std::string> toAccountId =
      transfer ? (edit.toAccountId ? edit.toAccountId : old->toAccountId) : std::nullopt;

  // The checks posting makes, made again for what the edit brings in.
  if (!members_.canWriteAccount(old->bookId, acct->id) || !canCompose(edit.type)) return false;
  if (toAccountId && !members_.canWriteAccount(old->bookId, *toAccountId)) return false;
  std::optional<Account> to;
  if (toAccountId) to = visibleAccount_(*toAccountId);
  if (transfer && (!to || to->id == acct->id)) return false;
  if (txNeedsApproval(edit.type)) {
    // Note, category, time, member and files may still change under approval; an amount going from
    // 500 to 600 is refused.
    const bool moneyMoved = edit.type != old->type || edit.amountCents != old->amountCents ||
                            acct->id != old->accountId || toAccountId != old->toAccountId;
    if (moneyMoved) return false;
  }

  const std::vector<TxFile> removed = filesNotIn(old->files, edit.files);
  bool noIncoming = edit.noIncoming;
  std::optional<std::int64_t> incoming;
  if (transfer) {
    // An incoming field left empty passes no typed amount, yet incomingFor may still work one out.
    // A result that differs from what was typed clears the flag, so that it is stored below.
    const std::optional<std::int64_t> typed = noIncoming ? std::nullopt : edit.toAmountCents;
    std::optional<std::string> toCurrency;
    if (to) toCurrency = to->currency;
    incoming = incomingFor(edit.amountCents, acct->currency, toCurrency, typed);
    if (incoming != typed) noIncoming = false;
  }

  const std::string base = openBaseCurrency_();
  // A booked rate survives only while both currencies stay the same and neither side is a
  // transfer. With two-decimal currencies and a booked rate of 0.9, correcting 1000 to 2000 gives
  // 1800 base cents, even if the rate table has moved since.
  const bool keepRate = !transfer && old->type != TxType::transfer && old->currency == acct->currency &&
                        old->baseCurrency == base;
  std::int64_t base_cents = 0;
  if (keepRate && old->baseRate) {
    base_cents = baseCentsAtRate(edit.amountCents, *old->baseRate, acct->currency, base);
  } else {
    std::optional<std::string_view> toCurrency;
    if (to) toCurrency = to->currency;
    const BaseCentsConverter converter = [this](std::int64_t amount, std::string_view currency) {
      return baseCents(amount, std::string(currency));
    };
    base_cents = transferBaseCents(edit.amountCents, base, converter, acct->currency, incoming, toCurrency);
  }

  // Starting from a copy keeps what the sheet does not carry, such as the id, the book and the
  // earlier records.
  Tx next = *old;
  next.type = edit.type;
  next.amountCents = edit.amountCents;
  next.currency = acct->currency;
  next.baseCents = base_cents;
  if (!transfer) {
    // When the currencies match but the old entry had no rate, it stays without one, and the
    // backfill can still pick it up.
    next.baseRate = keepRate ? old->baseRate : baseRateOf(acct->currency, base, core_.rows().fxOf(old->bookId));
    next.baseCurrency = base;
  } else if (old->type != TxType::transfer) {
    // A transfer has no booked rate: what an expense carried would be read as one.
    next.baseRate.reset();
    next.baseCurrency.reset();
  }
  next.accountId = acct->id;
  next.toAccountId = toAccountId;
  next.toAmountCents = transfer && !noIncoming ? incoming : std::nullopt;
  // A missing category means "keep the old one", so an edit cannot clear it this way; only a
  // transfer drops it.
  next.categoryId = transfer ? std::nullopt : (edit.categoryId ? edit.categoryId : old->categoryId);
  next.note = edit.note;
  next.happenedAt = edit.happenedAt;
  next.memberId = edit.memberId.value_or(old->memberId);
  next.files = edit.files;
  // Compared before the record and the new edit time are added, so saving an untouched entry
  // succeeds without a history line, a write or a notification.
  if (next.sameContent(*old)) return true;

  OpFields fields;
  fields.txType = std::string(txTypeName(old->type));
  fields.fromCents = old->amountCents;
  fields.toCents = next.amountCents;
  fields.fromCurrency = old->currency;
  fields.toCurrency = next.currency;
  fields.text = txChangeText(*old, next);
  fields.subjectId = old->id;
  next.records.push_back(host_.op("edit", "tx", fields));
  next.at = editedAtMillis();

  std::vector<Tx>& transactions = core_.rows().transactions;
  const Tx* dataBefore = transactions.data();
  const std::vector<std::size_t> places = places_.findAll(transactions, old->bookId, old->id);
  // Every row with this id gets the new content, so duplicates cannot drift apart. Assigning in
  // place leaves the list's size and storage as they were.
  for (const std::size_t place : places) transactions[place] = next;
  host_.noteTxIdsOf(next);
  // TxChange names a single place, so it is reported only when exactly one row changed.
  if (places.size() == 1) host_.noteTxChange(TxChange{*old, next, places.front()}, dataBefore, transactions.size());
  core_.notifyListeners();
  // The task gets its own copies, since the edit and the old entry belong to this call and may be
  // gone before the write ends.
  core_.trackWrite(
      startTask_([this, next, removed, before = *old](LifeWatch) { return commitUpdatedTx_(next, removed, before); }));
  return true;
}

// Builds one line per changed field and returns none when nothing listed here differs. A note
// going from lunch to dinner and a time from 1000 to 2000 ms give "note:lunch→dinner" and
// "time:1000→2000", joined by a newline. Notes pass through singleLine because the newline
// separates changes. Amounts are not in the text; updateTx puts them into the record's own fields.
std::optional<std::string> BookLedger::txChangeText(const Tx& before, const Tx& after) const {
  std::vector<std::string> lines;
  auto line = [&](const char* field, const std::string& from, const std::string& to) {
    lines.push_back(std::string(field) + ":" + from + "→" + to);
  };
  if (before.type != after.type) line("type", std::string(txTypeName(before.type)), std::string(txTypeName(after.type)));
  if (before.note != after.note) line("note", singleLine(before.note), singleLine(after.note));
  if (before.accountId != after.accountId) line("account", accountName_(before.accountId), accountName_(after.accountId));
  // An absent id and an empty one count as the same, so switching between them writes no line.
  if (before.toAccountId.value_or("") != after.toAccountId.value_or("")) {
    line("to", accountName_(before.toAccountId), accountName_(after.toAccountId));
  }
  if (before.categoryId.value_or("") != after.categoryId.value_or("")) {
    line("category", categoryName_(before.categoryId), categoryName_(after.categoryId));
  }
  const std::int64_t fromMs = Clock::toMillis(before.happenedAt);
  const std::int64_t toMs = Clock::toMillis(after.happenedAt);
  if (fromMs != toMs) line("time", std::to_string(fromMs), std::to_string(toMs));
  if (lines.empty()) return std::nullopt;
  std::string text = lines.front();
  for (std::size_t i = 1; i < lines.size(); ++i) text += "\n" + lines[i];
  return text;
}

QCoro::Task<> BookLedger::commitUpdatedTx_(Tx after, std::vector<TxFile> removed, Tx before) {
  const LifeWatch alive = lifetime_.watch();
  // An edit can move the entry to another account: removed files are dropped under the account it
  // had before, added ones are uploaded under the new one. A book that is not in the cloud deletes
  // its removed files directly.
  TxTail tail = [this, alive, after, removed, before]() -> QCoro::Task<> {
    if (!removed.empty()) {
      if (isCloudBook_(after.bookId)) {
        for (const TxFile& file : removed) core_.sync().queueFileDrop({after.bookId, after.id, file.id, before.accountId});
      } else {
        co_await dropTxFiles(after.bookId, removed);
        alive.check();
      }
    }
    const std::vector<TxFile> added = filesNotIn(after.files, before.files);
    if (!added.empty() && isCloudBook_(after.bookId)) core_.sync().wantUpload(after.bookId, after.accountId, added);
    co_await queueAndPush_(alive, after.bookId, "tx:" + after.id);
  };
  std::vector<TxTail> tails{std::move(tail)};
  co_await commitTxRow_(after, false, std::move(tails));
}

bool BookLedger::deleteTx(const std::string& id) {
  const std::optional<Tx> tx = txById(id);
  if (!tx || !members_.canDeleteTx(*tx)) return false;
  OpFields fields;
  fields.txType = std::string(txTypeName(tx->type));
  fields.fromCents = tx->amountCents;
  fields.fromCurrency = tx->currency;
  fields.subjectId = tx->id;
  std::vector<OpRecord> records = tx->records;
  records.push_back(host_.op("delete", "tx", fields));
  // The row is about to go, so its whole history, including the new delete record, is handed to
  // the host first.
  host_.keepOps(tx->bookId, records);
  std::vector<Tx>& transactions = core_.rows().transactions;
  const Tx* dataBefore = transactions.data();
  const std::size_t sizeBefore = transactions.size();
  const std::vector<std::size_t> places = places_.findAll(transactions, tx->bookId, tx->id);
  const std::size_t place = places.empty() ? sizeBefore : places.front();
  // From the back, so that the places still to go stay where they are.
  for (auto gone = places.rbegin(); gone != places.rend(); ++gone) {
    transactions.erase(transactions.begin() + static_cast<std::ptrdiff_t>(*gone));
    places_.noteRemoved(*gone);
  }
  // Several rows may have shared the id. Only a single removal can be described by one place;
  // otherwise the ids are marked stale as a whole.
  const bool removedOne = transactions.size() + 1 == sizeBefore;
  if (removedOne) {
    host_.noteTxRemoved(place);
  } else {
    core_.markIdsStale();
  }
  // The pointer and size were taken before the erase, so they describe the list as it was, not as
  // it is now.
  if (removedOne) host_.noteTxChange(TxChange{*tx, std::nullopt, place}, dataBefore, sizeBefore);
  core_.notifyListeners();
  core_.trackWrite(startTask_([this, gone = *tx, records](LifeWatch) { return commitDeletedTx_(gone, records); }));
  return true;
}

QCoro::Task<> BookLedger::commitDeletedTx_(Tx tx, std::vector<OpRecord> records) {
  const LifeWatch alive = lifetime_.watch();
  TxTail tail = [this, alive, tx, records]() -> QCoro::Task<> {
    // The book is persisted and awaited before anything is queued for the server or any file is
    // dropped.
    const Pending book = core_.persistBook(tx.bookId, {});
    co_await book;
    alive.check();
    if (isCloudBook_(tx.bookId)) {
      SyncVoid item;
      item.bookId = tx.bookId;
      item.id = tx.id;
      item.accountId = tx.accountId;
      item.toAccountId = tx.toAccountId;
      for (const TxFile& file : tx.files) item.fileIds.push_back(file.id);
      item.records = records;
      core_.sync().queueVoid(item);
      const std::vector<std::string> sent{"tx:" + tx.id};
      // The entry's own "tx:" key leaves the queue, so that the "void:" key pushed next takes its
      // place.
      core_.sync().dequeue(tx.bookId, sent);
      co_await queueAndPush_(alive, tx.bookId, "void:" + tx.id);
    } else if (!tx.files.empty()) {
      co_await dropTxFiles(tx.bookId, tx.files);
      alive.check();
    }
  };
  std::vector<TxTail> tails{std::move(tail)};
  co_await commitTxRow_(tx, true, std::move(tails));
}

// Fills in only what is missing: transfers, base-currency entries and those with a rate are passed
// over, so a second run leaves finished entries alone.
QCoro::Task<> BookLedger::backfillIncomeExpenseFx(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  const Book* found = core_.bookById(bookId);
  if (!found) co_return;
  const std::string base = found->baseCurrency;
  const std::int64_t now = editedAtMillis();
  const BookFx fx = core_.rows().fxOf(bookId);
  // Read in place: only the entries that change are copied, not a large book's list.
  std::vector<Tx>& list = core_.rows().transactions;
  std::vector<Tx> changed;
  for (Tx& each : list) {
    if (each.bookId != bookId || each.type == TxType::transfer || each.currency == base || each.baseRate) continue;
    const std::optional<double> quote = fxQuote(each.currency, base, fx);
    // An entry without a usable quote is left untouched and can be filled by a later run.
    if (!quote || !std::isfinite(*quote) || *quote <= 0) continue;
    each.baseCents = baseCentsAtRate(each.amountCents, *quote, each.currency, base);
    each.baseRate = *quote;
    each.baseCurrency = base;
    each.baseEstimatedAt = now;
    // The edit time must move forward even if the stored one is ahead of this clock: with now at
    // 1000, a stored 900 becomes 1000 and a stored 1500 becomes 1501.
    each.at = std::max(now, each.at + 1);
    // The loop above the commits never suspends, so its references stay valid. The commits below
    // do suspend, and the list may change meanwhile, hence the copies.
    changed.push_back(each);
  }
  if (changed.empty()) co_return;
  core_.markIdsStale();
  for (const Tx& each : changed) {
    co_await commitPostedTx_(each);
    alive.check();
  }
}

}  // namespace voma
