#include "state/id_mark.h"

#include <algorithm>

#include "state/tx_id_scan.h"

namespace voma {

void IdMark::startOverWhenStale() {
  if (!stale_) return;
  const std::size_t read = rowsRead_;
  *this = IdMark{};
  rowsRead_ = read;
  stale_ = false;
}

void IdMark::scanTxs(const std::vector<Tx>& txs) {
  scan("tx", txs, [this](const Tx& tx) { scanTxIds(tx, above_, txIds_); });
}

void IdMark::adoptTxScan(TxIdScan scan, const std::vector<Tx>& txs) {
  startOverWhenStale();
  ListMark& list = lists_["tx"];
  const bool same = list.count == 0 && txs.size() == scan.count && (scan.count == 0 || txs.back().id == scan.lastId);
  if (!same) return;
  list.count = scan.count;
  list.lastId = std::move(scan.lastId);
  above_ = std::max(above_, scan.above);
  if (txIds_.empty()) {
    txIds_ = std::move(scan.txIds);
  } else {
    txIds_.merge(scan.txIds);
  }
}

// An entry changed in place keeps its row and its id: only what it newly carries
// (files, change records) is lifted over.
void IdMark::noteTxIdsOf(const Tx& tx) {
  if (stale_) return;  // the next scan reads every list anyway
  scanTxIds(tx, above_, txIds_);
}

// An entry left the list at `place`: the mark of the rows read so far follows it,
// so the next scan reads on from there instead of reading the whole list again.
// Its id stays among the ids in use, which only makes minting skip it.
void IdMark::noteTxRemoved(std::size_t place, const std::vector<Tx>& txs) {
  if (stale_) return;
  ListMark& list = lists_["tx"];
  if (place >= list.count) return;
  list.count -= 1;
  list.lastId = list.count == 0 ? std::string() : txs[list.count - 1].id;
}

}  // namespace voma
