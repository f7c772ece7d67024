#pragma once
// Where the entries of one book sit in the state's list of entries, kept from one
// look-up to the next so that finding an entry does not read the whole list. A
// place is trusted only while that entry is still there: entries appended since
// are taken in, removals told here shift the places after them, and any other
// change of the list is caught by a plain pass, after which the index is built anew.
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "domain/records/tx.h"

namespace voma {

class TxPlaces {
 public:
  // The places of the book's entries in the list, all taken in at once: made on a
  // worker for a list that is then handed whole to its owner with them.
  static TxPlaces madeFor(const std::vector<Tx>& txs, const std::string& bookId);
  // The place of the book's first entry with that id; none when it has none.
  std::optional<std::size_t> find(const std::vector<Tx>& txs, const std::string& bookId, const std::string& id);
  // Every place of the book's entries with that id, in list order.
  std::vector<std::size_t> findAll(const std::vector<Tx>& txs, const std::string& bookId, const std::string& id);
  // The entry at `place` left the list.
  void noteRemoved(std::size_t place);
  // How many times the whole list was read, to build the index or to check it.
  std::size_t wholeReads() const { return wholeReads_; }

 private:
  void reset(const std::string& bookId);
  void takeIn(const std::vector<Tx>& txs);
  std::optional<std::size_t> indexed(std::size_t key) const;

  // The index files each id by its hash alone, which is quicker to make than
  // copies of the ids: a place found is trusted only once its entry carries the
  // id, and ids of one hash are told apart by a pass, as repeated ones are.
  static std::size_t keyOf(const std::string& id) { return std::hash<std::string>{}(id); }

  std::string bookId_;
  std::unordered_map<std::size_t, std::size_t> places_;  // by the id's key
  std::unordered_set<std::size_t> repeated_;  // keys more than one entry carries
  std::vector<std::size_t> removed_;          // places removed since, in the order they went
  std::size_t covered_ = 0;                   // the list's first entries the index has taken in
  std::size_t wholeReads_ = 0;
};

}  // namespace voma
