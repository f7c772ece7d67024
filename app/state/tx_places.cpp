#include "state/tx_places.h"

#include <algorithm>

namespace voma {
namespace {

// After this many removals the places are worked out afresh rather than shifted.
constexpr std::size_t kMostRemovals = 64;

bool holds(const std::vector<Tx>& txs, std::size_t place, const std::string& bookId, const std::string& id) {
  return place < txs.size() && txs[place].id == id && txs[place].bookId == bookId;
}

std::vector<std::size_t> passOver(const std::vector<Tx>& txs, const std::string& bookId, const std::string& id) {
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < txs.size(); ++i) {
    if (txs[i].id == id && txs[i].bookId == bookId) places.push_back(i);
  }
  return places;
}

}  // namespace

TxPlaces TxPlaces::madeFor(const std::vector<Tx>& txs, const std::string& bookId) {
  TxPlaces places;
  places.reset(bookId);
  places.takeIn(txs);
  return places;
}

void TxPlaces::reset(const std::string& bookId) {
  bookId_ = bookId;
  places_.clear();
  repeated_.clear();
  removed_.clear();
  covered_ = 0;
}

void TxPlaces::takeIn(const std::vector<Tx>& txs) {
  if (covered_ == 0) {
    places_.reserve(txs.size());
    ++wholeReads_;
  }
  for (; covered_ < txs.size(); ++covered_) {
    const Tx& tx = txs[covered_];
    if (tx.bookId != bookId_) continue;
    const std::size_t key = keyOf(tx.id);
    if (!places_.try_emplace(key, covered_ + removed_.size()).second) repeated_.insert(key);
  }
}

// Places are stored as they were when taken in; each removal since moves the
// places after it down by one.
std::optional<std::size_t> TxPlaces::indexed(std::size_t key) const {
  const auto found = places_.find(key);
  if (found == places_.end()) return std::nullopt;
  std::size_t place = found->second;
  for (const std::size_t gone : removed_) {
    if (place == gone) return std::nullopt;
    if (place > gone) --place;
  }
  return place;
}

std::vector<std::size_t> TxPlaces::findAll(const std::vector<Tx>& txs, const std::string& bookId,
                                           const std::string& id) {
  if (bookId != bookId_ || covered_ > txs.size() || removed_.size() > kMostRemovals) reset(bookId);
  takeIn(txs);
  const std::size_t key = keyOf(id);
  if (!repeated_.contains(key)) {
    const std::optional<std::size_t> place = indexed(key);
    if (place && holds(txs, *place, bookId, id)) return {*place};
  }
  // Not where the index says, or not alone: the list tells, and a list changed
  // under the index has it built again at the next look-up.
  ++wholeReads_;
  std::vector<std::size_t> places = passOver(txs, bookId, id);
  if (!places.empty() && !repeated_.contains(key)) reset(bookId);
  return places;
}

std::optional<std::size_t> TxPlaces::find(const std::vector<Tx>& txs, const std::string& bookId,
                                          const std::string& id) {
  const std::vector<std::size_t> places = findAll(txs, bookId, id);
  if (places.empty()) return std::nullopt;
  return places.front();
}

void TxPlaces::noteRemoved(std::size_t place) {
  if (place >= covered_) return;
  removed_.push_back(place);
  --covered_;
}

}  // namespace voma
