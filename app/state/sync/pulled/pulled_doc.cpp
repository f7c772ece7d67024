// A pulled approval document replaces the local copy when the document rules
// take it. One that arrives settled brings its settlement: a different local
// settlement not pushed yet is discarded with its queued keys and uploads, and
// the pulled settlement transactions are merged only when they pass the check.
#include <algorithm>
#include <set>

#include "domain/common/json.h"
#include "domain/docs/doc_flow.h"
#include "domain/sync/sync_plain_records.h"
#include "state/sync/pull_batch.h"
#include "state/sync/pulled/pulled_entries.h"

namespace voma {
namespace {

std::set<std::string> fileIdsOf(const BookDoc& doc) {
  std::set<std::string> ids;
  for (const TxFile& file : doc.files) ids.insert(file.id);
  for (const BookDocEvent& event : doc.events) {
    for (const TxFile& file : event.files) ids.insert(file.id);
  }
  return ids;
}

bool holdsFile(const Tx& tx, const std::string& fileId) {
  return std::any_of(tx.files.begin(), tx.files.end(), [&](const TxFile& file) { return file.id == fileId; });
}

// The local document was closed differently here: its uploads and its
// settlement transactions that never left this device go.
void discardLocalSettlement(PulledLedger& ledger, const BookDoc& local, const BookDoc& pulled) {
  const std::set<std::string> oldFiles = fileIdsOf(local);
  const std::set<std::string> newFiles = fileIdsOf(pulled);
  ledger.dropUploads([&](const SyncFileUp& up) {
    return oldFiles.contains(up.fileId) && (up.bucketId == local.fromAccountId || !newFiles.contains(up.fileId));
  });
  // The settlement and a transfer's fees alike: a fee left behind would count
  // against its account although the settlement it belonged to is gone.
  for (const Tx& tx : ledger.unpushedTxsOf(local.id)) {
    const std::string key = "tx:" + tx.id;
    ledger.dequeue({key});
    ledger.unprotect(key);
    ledger.dropUploads([&](const SyncFileUp& up) { return up.bucketId == tx.accountId && holdsFile(tx, up.fileId); });
    ledger.batch().removeTx(tx);
  }
}

void takeSettlement(PulledLedger& ledger, const BookDoc& pulled, const std::optional<BookDoc>& local) {
  const bool valid = ledger.validSettlement(pulled);
  ledger.batch().noteSettledDoc(pulled, valid);
  if (local && !docIsOpen(local->status) && local->toJson().dump() != pulled.toJson().dump()) {
    discardLocalSettlement(ledger, *local, pulled);
  }
  if (!valid) return;
  mergePulledTx(ledger, txSyncPlain(*pulled.settlement));
  for (const Tx& fee : pulled.settlementFees) mergePulledTx(ledger, txSyncPlain(fee));
}

}  // namespace

void applyPulledDoc(PulledLedger& ledger, const Json& record) {
  const std::optional<BookDoc> pulled = readPulledRow<BookDoc>(record, "doc", ledger.bookId());
  if (!pulled) return;
  const std::string key = "doc:" + pulled->id;
  const std::optional<BookDoc> local = ledger.localDoc(pulled->id);
  const bool pending = ledger.protects(key) || ledger.queued(key);
  if (!syncTakesPulledDoc(*pulled, local, pending)) return;
  if (pending) ledger.dequeue({key});
  if (pulled->status == BookDocStatus::done && pulled->txId) takeSettlement(ledger, *pulled, local);
  ledger.replaceDoc(*pulled);
  if (ledger.pushesCatalog() && !ledger.queued("acl")) ledger.queueRemote({"acl"});
  ledger.batch().markDirty(ledger.bookId());
}

}  // namespace voma
