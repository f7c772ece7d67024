// A pulled void removes the local copy whatever its stamp, unless a local put
// of the same transaction still waits for push; then not even its history is
// taken. The history is taken even when the transaction was never here.
#include "domain/common/json.h"
#include "state/sync/pull_batch.h"
#include "state/sync/pulled/pulled_entries.h"

namespace voma {

void applyPulledVoid(PulledLedger& ledger, const Json& record) {
  const auto field = record.find("txId");
  if (field == record.end() || !field->is_string()) return;
  const std::string txId = field->get<std::string>();
  if (txId.empty() || ledger.protects("tx:" + txId)) return;
  if (const auto records = record.find("records"); records != record.end()) ledger.keepRecords(*records);
  const Tx* local = ledger.batch().findTx(ledger.bookId(), txId);
  if (!local) return;
  const Tx gone = *local;
  ledger.batch().removeTx(gone);
  if (!gone.files.empty()) ledger.batch().dropFiles(ledger.bookId(), gone.files);
}

}  // namespace voma
