#include "state/tx_id_scan.h"

#include "state/identifiers.h"

#include <algorithm>

namespace voma {

void scanTxIds(const Tx& tx, std::int64_t& above, std::unordered_set<std::string>& txIds) {
  liftOverIdNumber(above, tx.id);
  txIds.insert(tx.id);
  for (const TxFile& file : tx.files) liftOverIdNumber(above, file.id);
  for (const OpRecord& record : tx.records) liftOverIdNumber(above, record.id);
}

TxIdScan scanTxIds(const std::vector<Tx>& rows) { return scanTxIds(rows, 0, rows.size()); }

TxIdScan scanTxIds(const std::vector<Tx>& rows, std::size_t first, std::size_t end) {
  TxIdScan scan;
  end = std::min(end, rows.size());
  if (first >= end) return scan;
  scan.txIds.reserve(end - first);
  for (std::size_t at = first; at < end; ++at) scanTxIds(rows[at], scan.above, scan.txIds);
  scan.count = end - first;
  scan.lastId = rows[end - 1].id;
  return scan;
}

void joinTxIdScan(TxIdScan& into, TxIdScan&& next) {
  into.above = std::max(into.above, next.above);
  if (into.txIds.size() < next.txIds.size()) std::swap(into.txIds, next.txIds);
  // Room made once: a set growing node by node is rehashed again and again.
  into.txIds.reserve(into.txIds.size() + next.txIds.size());
  into.txIds.merge(next.txIds);
  into.count += next.count;
  if (next.count > 0) into.lastId = std::move(next.lastId);
}

}  // namespace voma
