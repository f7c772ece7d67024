#pragma once
// What a ledger's entries tell id minting: one more than the highest id number
// among the entries, their files and change records, and the entries' own ids.
// Scanning a large ledger is pure work over the rows, so an opening does it on a
// worker and the state adopts the result instead of scanning on the UI thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "domain/records/tx.h"

namespace voma {

struct TxIdScan {
  std::int64_t above = 0;
  std::unordered_set<std::string> txIds;
  // The rows scanned: how many, and the id of the last one.
  std::size_t count = 0;
  std::string lastId;
};

// Lifts `above` over the numbers of one entry's ids and records its id.
void scanTxIds(const Tx& tx, std::int64_t& above, std::unordered_set<std::string>& txIds);
TxIdScan scanTxIds(const std::vector<Tx>& rows);
// The rows first to end: a part of a large ledger's scan, made beside the others.
TxIdScan scanTxIds(const std::vector<Tx>& rows, std::size_t first, std::size_t end);
// Adds the scan of the rows that come right after those `into` scanned.
void joinTxIdScan(TxIdScan& into, TxIdScan&& next);

// An opening's tally of the entries it reads from the vault or a snapshot (see
// row_reading.h and snapshot_reading.h):
// each entry is given the book's id and scanned where it is read, so that a large
// ledger is not walked a second time for its ids. Joining only lines the parts up;
// their sets are merged by `joined`, which the opening runs on a worker beside the
// other work that follows the reading.
struct TxOpeningTally {
  std::string bookId;
  std::size_t rows = 0;  // the rows listed: the joined set of ids is sized for them once
  TxIdScan scan;
  std::vector<TxIdScan> following;  // the scans of the parts joined after this one, in order

  void take(Tx& tx);
  void join(TxOpeningTally&& next);
  TxIdScan joined() &&;
};

}  // namespace voma
