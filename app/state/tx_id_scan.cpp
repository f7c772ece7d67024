#include "state/tx_id_scan.h"

#include "state/identifiers.h"

namespace voma {

void scanTxIds(const Tx& tx, std::int64_t& above, std::set<std::string>& txIds) {
  liftOverIdNumber(above, tx.id);
  txIds.insert(tx.id);
  for (const TxFile& file : tx.files) liftOverIdNumber(above, file.id);
  for (const OpRecord& record : tx.records) liftOverIdNumber(above, record.id);
}

TxIdScan scanTxIds(const std::vector<Tx>& rows) {
  TxIdScan scan;
  for (const Tx& tx : rows) scanTxIds(tx, scan.above, scan.txIds);
  scan.count = rows.size();
  if (!rows.empty()) scan.lastId = rows.back().id;
  return scan;
}

}  // namespace voma
