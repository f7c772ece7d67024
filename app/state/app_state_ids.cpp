#include "state/app_state.h"

#include <algorithm>

#include "state/identifiers.h"
#include "state/tx_id_scan.h"

namespace voma {

// Each list is read from where its last scan stopped, so minting stays cheap with
// many rows in memory. A list that shrank, or whose last scanned row changed, is
// taken as replaced and read again from its start; removals never lower the mark.
void AppState::liftSeq_() {
  if (idMark_.stale) {
    idMark_ = IdMark{};
    idMark_.stale = false;
  }
  IdMark& mark = idMark_;
  auto scan = [&](const std::string& name, const auto& rows, auto&& alsoLift) {
    ListMark& list = mark.lists[name];
    if (rows.size() < list.count || (list.count > 0 && rows[list.count - 1].id != list.lastId)) list.count = 0;
    for (std::size_t i = list.count; i < rows.size(); ++i) {
      liftOverIdNumber(mark.above, rows[i].id);
      alsoLift(rows[i]);
    }
    list.count = rows.size();
    list.lastId = rows.empty() ? std::string() : rows.back().id;
  };
  auto nothingMore = [](const auto&) {};
  scan("tx", transactions, [&](const Tx& tx) { scanTxIds(tx, mark.above, mark.txIds); });
  scan("books", books, nothingMore);
  for (const auto& [bookId, members] : membersByBook_) scan("members:" + bookId, members, nothingMore);
  scan("accounts", accounts, nothingMore);
  scan("categories", categories, nothingMore);
  scan("merchants", merchants, nothingMore);
  scan("docs", bookDocs_, nothingMore);
  scan("shortcuts", shortcuts_, nothingMore);
  scan("groups", permGroups_, nothingMore);
  scan("dash", dashCards, nothingMore);
  scan("clouds", savedClouds, nothingMore);
  scan("payees", reimbursePayees, nothingMore);
  scan("ownerDevices", ownerDevices_, nothingMore);
  seq_ = std::max(seq_, mark.above);
}

// Takes the entries' scan made off the UI thread, when it covers exactly the
// entries in memory; otherwise the next lift scans them as usual.
void AppState::adoptTxIdScan_(TxIdScan scan) {
  if (idMark_.stale) {
    idMark_ = IdMark{};
    idMark_.stale = false;
  }
  ListMark& list = idMark_.lists["tx"];
  const bool same = list.count == 0 && transactions.size() == scan.count &&
                    (scan.count == 0 || transactions.back().id == scan.lastId);
  if (!same) return;
  list.count = scan.count;
  list.lastId = std::move(scan.lastId);
  idMark_.above = std::max(idMark_.above, scan.above);
  if (idMark_.txIds.empty()) {
    idMark_.txIds = std::move(scan.txIds);
  } else {
    idMark_.txIds.merge(scan.txIds);
  }
}

// An entry changed in place keeps its row and its id: only what it newly carries
// (files, change records) is lifted over.
void AppState::noteTxIdsOf(const Tx& tx) {
  if (idMark_.stale) return;  // the next lift reads every list anyway
  scanTxIds(tx, idMark_.above, idMark_.txIds);
}

// An entry left the list at `place`: the mark of the rows read so far follows it,
// so the next lift reads on from there instead of reading the whole list again.
// Its id stays among the ids in use, which only makes minting skip it.
void AppState::noteTxRemoved(std::size_t place) {
  if (idMark_.stale) return;
  ListMark& list = idMark_.lists["tx"];
  if (place >= list.count) return;
  list.count -= 1;
  list.lastId = list.count == 0 ? std::string() : transactions[list.count - 1].id;
}

std::string AppState::nextId(const std::string& prefix) {
  liftSeq_();
  std::string id;
  do {
    id = localId(prefix, seq_++, device.deviceId);
  } while (idMark_.txIds.contains(id));
  persistCatalogSoon_();
  return id;
}

std::string AppState::freshBookId() {
  const std::string deviceId = device.deviceId;
  for (;;) {
    const std::string id =
        "book-" + drawBookIdCharacters([] { return BookCrypto::randomBytes(1).front(); }) + "-" + deviceId;
    if (!bookById(id)) return id;
  }
}

}  // namespace voma
