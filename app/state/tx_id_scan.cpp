#include "state/tx_id_scan.h"

#include "state/identifiers.h"

#include <algorithm>
#include <iterator>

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

void TxOpeningTally::take(Tx& tx) {
  if (tx.bookId != bookId) tx.bookId = bookId;
  scanTxIds(tx, scan.above, scan.txIds);
  ++scan.count;
  scan.lastId = tx.id;
}

void TxOpeningTally::join(TxOpeningTally&& next) {
  following.push_back(std::move(next.scan));
  std::move(next.following.begin(), next.following.end(), std::back_inserter(following));
}

TxIdScan TxOpeningTally::joined() && {
  // Sized once: joining many parts, a set sized for each join is rehashed each time.
  if (!following.empty() && scan.txIds.bucket_count() < rows) scan.txIds.reserve(rows);
  for (TxIdScan& part : following) joinTxIdScan(scan, std::move(part));
  following.clear();
  return std::move(scan);
}

void joinTxIdScan(TxIdScan& into, TxIdScan&& next) {
  into.above = std::max(into.above, next.above);
  // The smaller set's nodes move into the larger, unless the smaller one was given
  // room for them all already.
  if (into.txIds.size() < next.txIds.size() && into.txIds.bucket_count() < next.txIds.bucket_count()) {
    std::swap(into.txIds, next.txIds);
  }
  // Room made before the nodes move in, and only ever grown, at least twofold:
  // asked for less room than it has, a set is rehashed smaller, and each of many
  // joins would rehash every node again.
  const std::size_t joined = into.txIds.size() + next.txIds.size();
  if (static_cast<float>(joined) > static_cast<float>(into.txIds.bucket_count()) * into.txIds.max_load_factor()) {
    into.txIds.reserve(std::max(joined, into.txIds.size() * 2));
  }
  into.txIds.merge(next.txIds);
  into.count += next.count;
  if (next.count > 0) into.lastId = std::move(next.lastId);
}

}  // namespace voma
