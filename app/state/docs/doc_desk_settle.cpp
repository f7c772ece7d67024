// Settling a document: its transaction and a transfer's fees posted under ids
// derived from the document, the document marked done, and all of it written to
// the vault in one store write behind the transaction writes queued before.
#include <QString>
#include <algorithm>

#include "domain/access/doc_route.h"
#include "domain/common/state_error.h"
#include "domain/docs/doc_settlement.h"
#include "domain/sync/owner_roster.h"
#include "domain/vault/book_store.h"
#include "state/sync_coordination.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "state/docs/doc_desk.h"
#include "state/docs/doc_host.h"
#include "state/state_core.h"

namespace voma {
namespace {

// Counts the files of each event too, not just the document's own attachments.
bool anyFiles(const BookDoc& doc) {
  if (!doc.files.empty()) return true;
  return std::any_of(doc.events.begin(), doc.events.end(), [](const BookDocEvent& event) { return !event.files.empty(); });
}

bool given(const std::optional<std::string>& id) { return id && !id->empty(); }

}  // namespace

// Works in two parts: the transactions and the finished document are put into memory at once, then
// the vault write is queued. True therefore means settled in memory, with the write still to run.
bool DocDesk::settleDoc(const BookDoc& doc, std::optional<std::int64_t> payCents) {
  const std::string bookId = core_.rows().currentBookId;
  if (doc.bookId != bookId || !members_.canSettleDocAs(doc, members_.meOf(bookId))) return false;
  if (doc.feeOutCents < 0 || doc.feeInCents < 0) return false;
  if (doc.kind != BookDocKind::transfer && (doc.feeOutCents > 0 || doc.feeInCents > 0)) return false;

  std::optional<std::string> paying = doc.fromAccountId;
  // A collect takes the money out of its receivable account when it has one, whatever its
  // fromAccountId says.
  if (doc.kind == BookDocKind::collect && given(doc.receivableAccountId)) paying = doc.receivableAccountId;
  const std::optional<std::string> receiving =
      doc.kind == BookDocKind::reimburse ? std::nullopt : doc.toAccountId;
  const TxType type = txTypeOfDoc(doc.kind);
  if (!given(paying)) return false;
  // A transaction of type transfer needs both ends; the other types need only the paying account.
  if (type == TxType::transfer && !given(receiving)) return false;

  // When the cashier gives the amount paid, it leaves the paying account and the document's amount
  // arrives. With 10000 on the document and payCents 1400, amount is 1400 and toAmountCents 10000.
  // Without payCents, or with one below 1, amount is 10000 and toAmountCents stays the document's.
  const bool paidAcross = payCents && *payCents >= 1;
  TxExtras extras;
  extras.memberId = doc.applicantId;
  extras.toAccountId = receiving;
  extras.toAmountCents = paidAcross ? std::optional<std::int64_t>(doc.amountCents) : doc.toAmountCents;
  extras.note = doc.reason;
  extras.files = doc.files;
  const std::int64_t amount = paidAcross ? *payCents : doc.amountCents;

  // Every part is posted in memory only; a refused one takes all of them back.
  std::vector<Tx> before = core_.rows().transactions;
  // Moves the saved list back, so it can run only once; each use returns at once.
  auto rollBack = [&] {
    core_.rows().transactions = std::move(before);
    core_.markIdsStale();
    return false;
  };
  const std::optional<Tx> settlement =
      ledger_.postTx(*paying, amount, doc.categoryId, doc.id, doc.happenedAt, type, extras, false);
  if (!settlement) return rollBack();
  std::vector<Tx> fees;
  // Each fee is an expense of its own. All are posted with the same doc.id, and the suffix tells
  // them apart.
  for (const SettlementFeePart& part : settlementFeeParts(paying, receiving, doc.feeOutCents, doc.feeInCents)) {
    TxExtras feeExtras;
    feeExtras.memberId = doc.applicantId;
    const std::optional<Tx> fee = ledger_.postTx(part.account.value_or(""), part.amount, doc.feeCategoryId, doc.id,
                                            doc.happenedAt, TxType::expense, feeExtras, false, part.suffix);
    if (!fee) return rollBack();
    fees.push_back(*fee);
  }

  BookDocChanges changes;
  changes.status = BookDocStatus::done;
  changes.settlement = settlement;
  changes.settlementFees = fees;
  changes.txId = settlement->id;
  // One past the last index: a route of three steps, 0 to 2, ends at 3.
  changes.stepIndex = static_cast<std::int64_t>(doc.steps.size());
  changes.fromAccountId = paying;
  changes.toAccountId = receiving;
  // copyWith keeps what the changes leave unset, so the unset receiving account of a reimbursement
  // needs this flag to remove an old one.
  changes.clearToAccount = doc.kind == BookDocKind::reimburse;
  // Files on the document or on one of its events make this false.
  changes.filesReady = !anyFiles(doc);
  const BookDoc done = doc.copyWith(changes);
  putDoc_(done);

  const Pending write = host_.queueSettlement(
      bookId, [this, tx = *settlement, fees, done]() { return commitSettlement_(tx, fees, done); });
  core_.trackWrite(write);
  core_.notifyListeners();
  core_.persistLedgerSoon();
  return true;
}

// The parameters are taken by value so that they live in the coroutine across its awaits.
QCoro::Task<> DocDesk::commitSettlement_(Tx tx, std::vector<Tx> fees, BookDoc doc) {
  const LifeWatch alive = host_.stateWatch();
  const std::string bookId = doc.bookId;
  if (host_.store()) {
    const std::optional<Bytes> key = co_await host_.bookKey(bookId);
    // Checked after each await here, before this object is used again, since the state may have
    // gone in the meantime.
    alive.check();
    // Without the key the task ends before a revision is taken or an outbox key is queued.
    if (!key) throw StateError("Locked document settlement");
    const std::int64_t rev = host_.nextLedgerRev(bookId);
    std::vector<Json> feeRows;
    for (const Tx& fee : fees) feeRows.push_back(fee.toJson());
    host_.store()->putDocSettlement(*key, bookId, doc.id, doc.toJson(), tx.id, tx.toJson(), feeRows, rev);
  }
  // The transaction's files go under the paying account's id, unlike event files, which go under
  // the document's.
  if (isCloudBook_(bookId) && !tx.accountId.empty()) core_.sync().wantUpload(bookId, tx.accountId, tx.files);
  // Queued after the vault write, so the outbox names rows that are already stored. A document
  // with two fees gives four keys: its own, the settlement's and one for each fee.
  std::vector<std::string> keys{"doc:" + doc.id, "tx:" + tx.id};
  for (const Tx& fee : fees) keys.push_back("tx:" + fee.id);
  core_.enqueueKeys(bookId, keys);
  const Pending outbox = core_.persistOutbox();
  co_await outbox;
  alive.check();
  // The push waits until the outbox has been persisted.
  core_.sync().pushCloud(bookId);
}

bool DocDesk::validSettlement(const BookDoc& doc, const std::string& bookId,
                              const std::optional<std::string>& writerDeviceId) const {
  SettlementBook book;
  book.recordedOwnerDevice = recordedOwnerDevice(bookId);
  for (const OwnerDevice& owner : members_.ownerDevicesOf(bookId)) {
    // Owner devices that are revoked, dropped or without a cloud id do not count as live.
    if (!owner.revoked && !owner.dropped && !owner.cloudId.empty()) book.liveOwnerDeviceIds.push_back(owner.cloudId);
  }
  book.writerOf = [this, bookId](const std::string& deviceId) -> std::optional<SettlementWriter> {
    for (const Person& member : members_.membersOf(bookId)) {
      // The id may be a member's own or that of a device the member owns; the first match is used,
      // and an unknown id gives none.
      if (member.id != deviceId && !member.ownsDevice(deviceId)) continue;
      SettlementWriter writer;
      writer.owner = member.role == MemberRole::owner;
      writer.readOnly = members_.bookCapForGroups(member.permGroupIds, bookId) == "read";
      writer.accountIds = members_.accountIdsFor(bookId, member);
      return writer;
    }
    return std::nullopt;
  };
  // Needs the namespace, because the plain name would find this method instead of the domain
  // function.
  return voma::validSettlement(doc, bookId, writerDeviceId, book);
}

}  // namespace voma
