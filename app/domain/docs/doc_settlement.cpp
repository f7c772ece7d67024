/*
 * Decides whether the settlement and fee transactions carried by a document agree with it and
 * whether the writing device may post them. validSettlement compares the main transaction first,
 * then derives the expected fees with settlementFeeParts and looks each one up by the id
 * settlementTxId gives. The writer's rights are checked last, and the first mismatch ends the
 * check with false.
 */
#include "domain/docs/doc_settlement.h"

#include <algorithm>

#include "domain/access/doc_route.h"
#include "domain/common/sha256.h"

namespace voma {
namespace {

bool holds(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool feeMatches(const std::vector<Tx>& fees, const SettlementFeePart& part, const BookDoc& doc,
                const std::string& bookId) {
  const std::string id = settlementTxId(doc.id, part.suffix);
  // Fees are found by derived id, so their order in the list does not matter.
  const auto fee = std::find_if(fees.begin(), fees.end(), [&](const Tx& tx) { return tx.id == id; });
  if (fee == fees.end()) return false;
  // The fee's account is wrapped in an optional for the comparison, so a part without an account
  // matches no fee, not even one with an empty account id.
  return fee->docId == doc.id && fee->bookId == bookId && fee->type == TxType::expense &&
         fee->amountCents == part.amount && std::optional<std::string>(fee->accountId) == part.account &&
         !fee->toAccountId && fee->files.empty();
}

// Owner devices pass on their id alone. Any other writer must be known to the lookup and, unless
// an owner, must be allowed to write and hold every account touched: a transfer from A to B fails
// for a member who holds only A.
bool writerMayPost(const std::optional<std::string>& writerDeviceId, const SettlementBook& book, const Tx& settlement) {
  if (!writerDeviceId || writerDeviceId->empty()) return false;
  const std::string& writer = *writerDeviceId;
  if (book.recordedOwnerDevice && *book.recordedOwnerDevice == writer) return true;
  if (holds(book.liveOwnerDeviceIds, writer)) return true;
  const std::optional<SettlementWriter> member = book.writerOf ? book.writerOf(writer) : std::nullopt;
  if (!member) return false;
  if (member->owner) return true;
  if (member->readOnly) return false;
  if (!holds(member->accountIds, settlement.accountId)) return false;
  return !settlement.toAccountId || holds(member->accountIds, *settlement.toAccountId);
}

}  // namespace

std::string settlementTxId(const std::string& docId, const std::string& suffix) {
  // The id depends only on document and suffix, so it can be recomputed to find a fee. It keeps 48
  // of the 64 hex digits; changing the recipe would stop fees already stored from matching.
  return "tx-doc-" + sha256Hex(docId + suffix).substr(0, 48);
}

std::vector<SettlementFeePart> settlementFeeParts(const std::optional<std::string>& paying,
                                                  const std::optional<std::string>& receiving,
                                                  std::int64_t feeOutCents, std::int64_t feeInCents) {
  std::vector<SettlementFeePart> parts;
  // A fee of zero or less yields no part, so parts holds none, one or both, outgoing first.
  if (feeOutCents > 0) parts.push_back({paying, feeOutCents, kFeeOutSuffix});
  if (feeInCents > 0) parts.push_back({receiving, feeInCents, kFeeInSuffix});
  return parts;
}

bool validSettlement(const BookDoc& doc, const std::string& bookId, const std::optional<std::string>& writerDeviceId,
                     const SettlementBook& book) {
  if (!doc.settlement) return false;
  const Tx& settlement = *doc.settlement;
  if (!doc.txId || settlement.id != *doc.txId || settlement.docId != doc.id) return false;
  if (settlement.bookId != bookId || doc.bookId != bookId) return false;
  if (std::optional<std::string>(settlement.accountId) != doc.fromAccountId) return false;
  if (settlement.toAccountId != doc.toAccountId) return false;
  if (settlement.amountCents < 0 || settlement.type != txTypeOfDoc(doc.kind)) return false;

  // Negative fees must be refused before the parts are built, because settlementFeeParts drops
  // them and they would pass as no fee.
  if (doc.feeOutCents < 0 || doc.feeInCents < 0) return false;
  const auto parts = settlementFeeParts(doc.fromAccountId, doc.toAccountId, doc.feeOutCents, doc.feeInCents);
  if (!parts.empty() && doc.kind != BookDocKind::transfer) return false;
  // Equal counts keep out surplus fee transactions, which the loop below would not notice since it
  // looks only for expected ones.
  if (doc.settlementFees.size() != parts.size()) return false;
  for (const SettlementFeePart& part : parts) {
    if (!feeMatches(doc.settlementFees, part, doc, bookId)) return false;
  }
  return writerMayPost(writerDeviceId, book, settlement);
}

}  // namespace voma
