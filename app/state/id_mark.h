#pragma once
// The high-water mark of id numbers in memory: lists are scanned from where the
// last scan stopped, so minting does not read every id each time. A list that
// shrank, or whose last scanned row changed, is taken as replaced and read again
// from its start; removals never lower the mark.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "domain/records/tx.h"
#include "state/identifiers.h"

namespace voma {

struct TxIdScan;

class IdMark {
 public:
  // Whoever replaces a list of records wholesale, or inserts into the middle of
  // one, says so here; appends are noticed by themselves.
  void markStale() { stale_ = true; }
  void markListStale(const std::string& list) { lists_[list].count = 0; }

  // One more than the highest id number seen.
  std::int64_t above() const { return above_; }
  bool isTxId(const std::string& id) const { return txIds_.contains(id); }
  // Rows read by every scan so far, starting over included.
  std::size_t rowsRead() const { return rowsRead_; }

  // Lifts the mark over the ids of the rows the list gained since its last scan.
  template <class Row>
  void scan(const std::string& name, const std::vector<Row>& rows) {
    scan(name, rows, [](const Row&) {});
  }
  // The entries carry ids of their files and change records too, and their own are kept.
  void scanTxs(const std::vector<Tx>& txs);
  // Takes the entries' scan made off the UI thread, when it covers exactly `txs`;
  // otherwise the next scan reads them as usual.
  void adoptTxScan(TxIdScan scan, const std::vector<Tx>& txs);
  // Keep the mark current after an entry changed in place or left `txs`.
  void noteTxIdsOf(const Tx& tx);
  void noteTxRemoved(std::size_t place, const std::vector<Tx>& txs);

 private:
  struct ListMark {
    std::size_t count = 0;
    std::string lastId;
  };

  void startOverWhenStale();
  template <class Row, class AlsoLift>
  void scan(const std::string& name, const std::vector<Row>& rows, AlsoLift&& alsoLift) {
    startOverWhenStale();
    ListMark& list = lists_[name];
    if (rows.size() < list.count || (list.count > 0 && rows[list.count - 1].id != list.lastId)) list.count = 0;
    for (std::size_t i = list.count; i < rows.size(); ++i) {
      liftOverIdNumber(above_, rows[i].id);
      alsoLift(rows[i]);
    }
    rowsRead_ += rows.size() - list.count;
    list.count = rows.size();
    list.lastId = rows.empty() ? std::string() : rows.back().id;
  }

  bool stale_ = true;
  std::int64_t above_ = 0;
  std::map<std::string, ListMark> lists_;
  std::unordered_set<std::string> txIds_;
  std::size_t rowsRead_ = 0;
};

}  // namespace voma
