// Settling a document: its transaction and a transfer's fees posted under ids
// derived from the document, the document marked done, and all of it written to
// the vault in one store write behind the transaction writes queued before.
#include <QString>
#include <algorithm>

#include "domain/access/doc_route.h"
#include "domain/common/state_error.h"
#include "domain/docs/doc_settlement.h"
#include "domain/sync/owner_roster.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "state/docs/doc_desk.h"

namespace voma {
namespace {

bool anyFiles(const BookDoc& doc) {
  if (!doc.files.empty()) return true;
  return std::any_of(doc.events.begin(), doc.events.end(), [](const BookDocEvent& event) { return !event.files.empty(); });
}

bool given(const std::optional<std::string>& id) { return id && !id->empty(); }

}  // namespace

bool DocDesk::settleDoc(const BookDoc& doc, std::optional<std::int64_t> payCents) {
  AppState& s = state_;
  const std::string bookId = s.currentBookId;
  if (doc.bookId != bookId || !s.members().canSettleDocAs(doc, s.members().meOf(bookId))) return false;
  if (doc.feeOutCents < 0 || doc.feeInCents < 0) return false;
  if (doc.kind != BookDocKind::transfer && (doc.feeOutCents > 0 || doc.feeInCents > 0)) return false;

  std::optional<std::string> paying = doc.fromAccountId;
  if (doc.kind == BookDocKind::collect && given(doc.receivableAccountId)) paying = doc.receivableAccountId;
  const std::optional<std::string> receiving =
      doc.kind == BookDocKind::reimburse ? std::nullopt : doc.toAccountId;
  const TxType type = txTypeOfDoc(doc.kind);
  if (!given(paying)) return false;
  if (type == TxType::transfer && !given(receiving)) return false;

  const bool paidAcross = payCents && *payCents >= 1;
  TxExtras extras;
  extras.memberId = doc.applicantId;
  extras.toAccountId = receiving;
  extras.toAmountCents = paidAcross ? std::optional<std::int64_t>(doc.amountCents) : doc.toAmountCents;
  extras.note = doc.reason;
  extras.files = doc.files;
  const std::int64_t amount = paidAcross ? *payCents : doc.amountCents;

  // Every part is posted in memory only; a refused one takes all of them back.
  std::vector<Tx> before = s.transactions;
  auto rollBack = [&] {
    s.transactions = std::move(before);
    s.markIdsStale();
    return false;
  };
  const std::optional<Tx> settlement =
      s.ledger().postTx(*paying, amount, doc.categoryId, doc.id, doc.happenedAt, type, extras, false);
  if (!settlement) return rollBack();
  std::vector<Tx> fees;
  for (const SettlementFeePart& part : settlementFeeParts(paying, receiving, doc.feeOutCents, doc.feeInCents)) {
    TxExtras feeExtras;
    feeExtras.memberId = doc.applicantId;
    const std::optional<Tx> fee = s.ledger().postTx(part.account.value_or(""), part.amount, doc.feeCategoryId, doc.id,
                                            doc.happenedAt, TxType::expense, feeExtras, false, part.suffix);
    if (!fee) return rollBack();
    fees.push_back(*fee);
  }

  BookDocChanges changes;
  changes.status = BookDocStatus::done;
  changes.settlement = settlement;
  changes.settlementFees = fees;
  changes.txId = settlement->id;
  changes.stepIndex = static_cast<std::int64_t>(doc.steps.size());
  changes.fromAccountId = paying;
  changes.toAccountId = receiving;
  changes.clearToAccount = doc.kind == BookDocKind::reimburse;
  changes.filesReady = !anyFiles(doc);
  const BookDoc done = doc.copyWith(changes);
  putDoc_(done);

  const Pending write = s.enqueueReported_(
      s.txChain_, QStringLiteral("document settlement"),
      [this, tx = *settlement, fees, done]() { return commitSettlement_(tx, fees, done); });
  s.settleWrites_.insert_or_assign(bookId, write);
  s.trackWrite(write);
  s.notifyListeners();
  s.trackWrite(s.startTask_([this](LifeWatch) { return state_.persistLedger(); }));
  return true;
}

QCoro::Task<> DocDesk::commitSettlement_(Tx tx, std::vector<Tx> fees, BookDoc doc) {
  AppState& s = state_;
  const LifeWatch alive = s.lifetime_.watch();
  const std::string bookId = doc.bookId;
  if (s.store_) {
    const std::optional<Bytes> key = co_await s.ensureBmk_(bookId);
    alive.check();
    if (!key) throw StateError("Locked document settlement");
    const std::int64_t rev = ++s.revLedger_[bookId];
    std::vector<Json> feeRows;
    for (const Tx& fee : fees) feeRows.push_back(fee.toJson());
    s.store_->putDocSettlement(*key, bookId, doc.id, doc.toJson(), tx.id, tx.toJson(), feeRows, rev);
  }
  if (s.isCloudBook_(bookId) && !tx.accountId.empty()) s.sync_->wantUpload(bookId, tx.accountId, tx.files);
  std::vector<std::string> keys{"doc:" + doc.id, "tx:" + tx.id};
  for (const Tx& fee : fees) keys.push_back("tx:" + fee.id);
  s.enqueue_(bookId, keys);
  const Pending outbox = s.persistOutbox_();
  co_await outbox;
  alive.check();
  s.sync_->pushCloud(bookId);
}

bool DocDesk::validSettlement(const BookDoc& doc, const std::string& bookId,
                              const std::optional<std::string>& writerDeviceId) const {
  SettlementBook book;
  book.recordedOwnerDevice = recordedOwnerDevice(bookId);
  for (const OwnerDevice& owner : state_.members().ownerDevicesOf(bookId)) {
    if (!owner.revoked && !owner.dropped && !owner.cloudId.empty()) book.liveOwnerDeviceIds.push_back(owner.cloudId);
  }
  book.writerOf = [this, bookId](const std::string& deviceId) -> std::optional<SettlementWriter> {
    for (const Person& member : state_.members().membersOf(bookId)) {
      if (member.id != deviceId && !member.ownsDevice(deviceId)) continue;
      SettlementWriter writer;
      writer.owner = member.role == MemberRole::owner;
      writer.readOnly = state_.members().bookCapForGroups(member.permGroupIds, bookId) == "read";
      writer.accountIds = state_.members().accountIdsFor(bookId, member);
      return writer;
    }
    return std::nullopt;
  };
  return voma::validSettlement(doc, bookId, writerDeviceId, book);
}

}  // namespace voma
