#include "state/tx_id_scan.h"

#include <algorithm>

#include "state/identifiers.h"

namespace voma {
namespace {

void liftOver(std::int64_t& above, const std::string& id) {
  const auto number = idNumber(id);
  if (number && *number < INT64_MAX) above = std::max(above, *number + 1);
}

}  // namespace

void scanTxIds(const Tx& tx, std::int64_t& above, std::set<std::string>& txIds) {
  liftOver(above, tx.id);
  txIds.insert(tx.id);
  for (const TxFile& file : tx.files) liftOver(above, file.id);
  for (const OpRecord& record : tx.records) liftOver(above, record.id);
}

TxIdScan scanTxIds(const std::vector<Tx>& rows) {
  TxIdScan scan;
  for (const Tx& tx : rows) scanTxIds(tx, scan.above, scan.txIds);
  scan.count = rows.size();
  if (!rows.empty()) scan.lastId = rows.back().id;
  return scan;
}

}  // namespace voma
