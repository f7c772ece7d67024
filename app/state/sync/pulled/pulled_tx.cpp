// A pulled transaction merged with the local copy by its sync stamp. A settled
// document's own copy of its settlement wins over the copy read from the
// account's bucket once the settlement passed its check.
#include <QDebug>
#include <algorithm>

#include "domain/common/json.h"
#include "state/sync/pull_batch.h"
#include "state/sync/pulled/pulled_entries.h"
#include "state/sync/pulled/pulled_tx_merge.h"

namespace voma {
namespace {

// The document's copy of the transaction, when a valid settlement of a document
// pulled in this pull holds it.
std::optional<Tx> acceptedSettlement(PulledLedger& ledger, const Tx& pulled) {
  if (!pulled.docId) return std::nullopt;
  const BookDoc* doc = ledger.batch().settledDoc(ledger.bookId(), *pulled.docId);
  if (!doc || !ledger.batch().hasValidSettlement(ledger.bookId(), *pulled.docId)) return std::nullopt;
  if (doc->settlement && doc->settlement->id == pulled.id) return doc->settlement;
  const auto fee = std::find_if(doc->settlementFees.begin(), doc->settlementFees.end(),
                                [&](const Tx& each) { return each.id == pulled.id; });
  if (fee == doc->settlementFees.end()) return std::nullopt;
  return *fee;
}

void debugLine(const std::string& id, const char* action, std::int64_t localAt, std::int64_t pulledAt) {
  qDebug().noquote() << QString::fromStdString("voma tx " + id + " " + action + " local=" + std::to_string(localAt) +
                                               " in=" + std::to_string(pulledAt));
}

}  // namespace

void mergePulledTx(PulledLedger& ledger, const Json& record) {
  std::optional<Tx> pulled = readPulledTx(record, ledger.bookId());
  if (!pulled) return;
  const std::string id = pulled->id;
  std::optional<Tx> settlement = acceptedSettlement(ledger, *pulled);
  const bool accepted = settlement && settlement->bookId == ledger.bookId();
  if (accepted) pulled = std::move(settlement);
  // A local void of it waits for push.
  if (!accepted && ledger.protects("void:" + id)) return;

  std::vector<TxFile> dropped;
  if (accepted) ledger.dequeue({"tx:" + id});
  if (const Tx* local = ledger.batch().findTx(ledger.bookId(), id)) {
    PulledTxMerge merge = mergeWithLocal(*local, *pulled, ledger.protects("tx:" + id));
    dropped = std::move(merge.droppedFiles);
    if (!accepted) {
      switch (merge.action) {
        case SyncTxPull::keep:
          return;
        case SyncTxPull::keepAndPush:
          debugLine(id, "keepAndPush", local->at, pulled->at);
          ledger.queueLocal({"tx:" + local->id});
          return;
        case SyncTxPull::apply:
          debugLine(id, "apply", local->at, pulled->at);
          ledger.dequeue({"tx:" + id});
          break;
      }
    }
  }
  ledger.batch().putTx(std::move(*pulled));
  if (!dropped.empty()) ledger.batch().dropFiles(ledger.bookId(), std::move(dropped));
}

}  // namespace voma
