#include "state/sync/pull_batch.h"

#include <algorithm>

#include "domain/sync/on_worker.h"
#include "domain/sync/sync_locked.h"

namespace voma {
namespace {

std::string pairKey(const std::string& bookId, const std::string& id) { return bookId + "\t" + id; }
std::string pairKey(const Tx& tx) { return pairKey(tx.bookId, tx.id); }

}  // namespace

void PullBatchWriter::begin() {
  settledDocs_.clear();
  validSettlements_.clear();
  open_ = true;
  dirty_ = false;
  dirtyBook_.reset();
  putOrder_.clear();
  puts_.clear();
  removals_.clear();
  droppedFiles_.clear();
  releaseIndex();
}

void PullBatchWriter::releaseIndex() {
  if (!index_) return;
  releaseOnWorker(std::make_shared<Index>(std::move(*index_)));
  index_.reset();
}

PullBatchWriter::ListShape PullBatchWriter::shapeNow() const {
  if (transactions_.empty()) return {};
  return {transactions_.data(), transactions_.size(), pairKey(transactions_.back())};
}

void PullBatchWriter::ensureIndex() {
  if (index_) return;
  index_.emplace();
  index_->reserve(transactions_.size());  // no rehashing while a large book is indexed
  indexedShape_ = shapeNow();
  for (std::size_t at = 0; at < transactions_.size(); ++at) (*index_)[pairKey(transactions_[at])] = at;
}

std::optional<std::size_t> PullBatchWriter::positionOf(const std::string& bookId, const std::string& id) {
  ensureIndex();
  const auto found = index_->find(pairKey(bookId, id));
  if (found == index_->end()) {
    if (indexedShape_ == shapeNow()) return std::nullopt;
  } else if (found->second < transactions_.size() && transactions_[found->second].id == id &&
             transactions_[found->second].bookId == bookId) {
    return found->second;
  }
  releaseIndex();
  ensureIndex();
  const auto rebuilt = index_->find(pairKey(bookId, id));
  if (rebuilt == index_->end()) return std::nullopt;
  return rebuilt->second;
}

const Tx* PullBatchWriter::findTx(const std::string& bookId, const std::string& id) {
  const std::optional<std::size_t> at = positionOf(bookId, id);
  return at ? &transactions_[*at] : nullptr;
}

void PullBatchWriter::expect(std::size_t more) {
  const std::size_t wanted = transactions_.size() + more;
  if (wanted <= transactions_.capacity()) return;
  const bool indexed = index_ && indexedShape_ == shapeNow();
  transactions_.reserve(std::max(wanted, transactions_.capacity() * 2));
  if (indexed) indexedShape_ = shapeNow();
}

void PullBatchWriter::putTx(const Tx& tx) {
  const std::string key = pairKey(tx);
  if (const std::optional<std::size_t> at = positionOf(tx.bookId, tx.id)) {
    transactions_[*at] = tx;
  } else {
    (*index_)[key] = transactions_.size();
    transactions_.push_back(tx);
    indexedShape_ = shapeNow();
  }
  if (!puts_.contains(key)) putOrder_.push_back(key);
  puts_.insert_or_assign(key, Put{tx, ++nextSerial_});
}

void PullBatchWriter::removeTx(const Tx& tx) {
  const std::string key = pairKey(tx);
  if (const std::optional<std::size_t> at = positionOf(tx.bookId, tx.id)) {
    index_->erase(key);
    transactions_.erase(transactions_.begin() + static_cast<std::ptrdiff_t>(*at));
    indexedShape_ = shapeNow();
    for (auto& [each, position] : *index_) {
      if (position > *at) --position;
    }
  } else {
    std::erase_if(transactions_, [&](const Tx& each) { return each.bookId == tx.bookId && each.id == tx.id; });
    releaseIndex();
    ensureIndex();
  }
  if (puts_.erase(key) > 0) std::erase(putOrder_, key);
  removals_.push_back(tx);
}

void PullBatchWriter::removeTxs(const std::vector<Tx>& gone) {
  if (gone.empty()) return;
  std::unordered_set<std::string> keys;
  for (const Tx& tx : gone) keys.insert(pairKey(tx));
  std::erase_if(transactions_, [&](const Tx& each) { return keys.contains(pairKey(each)); });
  releaseIndex();
  for (const std::string& key : keys) puts_.erase(key);
  std::erase_if(putOrder_, [&](const std::string& key) { return !puts_.contains(key); });
  removals_.insert(removals_.end(), gone.begin(), gone.end());
}

void PullBatchWriter::dropFiles(const std::string& bookId, std::vector<TxFile> files) {
  droppedFiles_.emplace_back(bookId, std::move(files));
}

void PullBatchWriter::noteSettledDoc(const BookDoc& doc, bool validSettlement) {
  const std::string key = pairKey(doc.bookId, doc.id);
  settledDocs_.insert_or_assign(key, doc);
  if (validSettlement) {
    validSettlements_.insert(key);
  } else {
    validSettlements_.erase(key);
  }
}

const BookDoc* PullBatchWriter::settledDoc(const std::string& bookId, const std::string& docId) const {
  const auto found = settledDocs_.find(pairKey(bookId, docId));
  return found == settledDocs_.end() ? nullptr : &found->second;
}

bool PullBatchWriter::hasValidSettlement(const std::string& bookId, const std::string& docId) const {
  return validSettlements_.contains(pairKey(bookId, docId));
}

void PullBatchWriter::markDirty(const std::string& bookId) {
  dirty_ = true;
  dirtyBook_ = bookId;
  ++dirtySerial_;
}

// Through the index when it is at hand and still right for a key; a key it does
// not confirm is looked for in the whole list, which is walked at most once.
std::unordered_set<std::string> PullBatchWriter::liveAmong(const std::vector<std::string>& keys) {
  std::unordered_set<std::string> live;
  std::optional<std::unordered_set<std::string>> all;
  for (const std::string& key : keys) {
    if (index_) {
      const auto found = index_->find(key);
      if (found != index_->end() && found->second < transactions_.size() &&
          pairKey(transactions_[found->second]) == key) {
        live.insert(key);
        continue;
      }
    }
    if (!all) {
      all.emplace();
      for (const Tx& tx : transactions_) all->insert(pairKey(tx));
    }
    if (all->contains(key)) live.insert(key);
  }
  return live;
}

QCoro::Task<> PullBatchWriter::flush(bool continuePull) {
  if (hooks_.isLocked()) throw SyncLocked();
  const LifeWatch alive = lifetime_.watch();
  const std::vector<std::string> putOrder = putOrder_;
  std::map<std::string, std::uint64_t> serials;
  const std::size_t removalCount = removals_.size();
  const std::vector<Tx> removals = removals_;
  const std::size_t droppedCount = droppedFiles_.size();
  const auto dropped = droppedFiles_;
  const std::optional<std::string> dirtyBook = dirtyBook_;
  const bool dirty = dirty_;
  const std::uint64_t dirtySerial = dirtySerial_;

  std::vector<std::string> asked = putOrder;
  for (const Tx& tx : removals) asked.push_back(pairKey(tx));
  const std::unordered_set<std::string> live = liveAmong(asked);
  std::vector<Tx> writes;
  for (const std::string& key : putOrder) {
    const Put& put = puts_.at(key);
    serials.emplace(key, put.serial);
    if (live.contains(key)) writes.push_back(put.tx);
  }
  if (!writes.empty()) {
    co_await hooks_.persistTxs(std::move(writes));
    alive.check();
  }
  if (dirtyBook && !dirtyBook->empty() && hooks_.backfillRates) {
    co_await hooks_.backfillRates(*dirtyBook);
    alive.check();
  }
  for (const Tx& tx : removals) {
    if (live.contains(pairKey(tx))) continue;
    co_await hooks_.forgetTx(tx);
    alive.check();
  }
  for (const auto& [bookId, files] : dropped) {
    if (files.empty()) continue;
    co_await hooks_.dropFiles(bookId, files);
    alive.check();
  }
  if (dirty && dirtyBook && !dirtyBook->empty()) {
    co_await hooks_.persistBook(*dirtyBook);
    alive.check();
  }
  if (hooks_.isLocked()) throw SyncLocked();

  // Entries replaced, and a book changed again, while the flush waited stay for the next one.
  if (dirtySerial_ == dirtySerial) {
    dirty_ = false;
    dirtyBook_.reset();
  }
  std::unordered_set<std::string> written;
  for (const auto& [key, serial] : serials) {
    const auto found = puts_.find(key);
    if (found != puts_.end() && found->second.serial == serial) {
      puts_.erase(found);
      written.insert(key);
    }
  }
  std::erase_if(putOrder_, [&](const std::string& key) { return written.contains(key); });
  removals_.erase(removals_.begin(), removals_.begin() + static_cast<std::ptrdiff_t>(removalCount));
  droppedFiles_.erase(droppedFiles_.begin(), droppedFiles_.begin() + static_cast<std::ptrdiff_t>(droppedCount));
  open_ = continuePull;
  // The index lasts the whole pull (rebuilding it for every page cost a frame
  // and more on a large book) and is let go on a worker once the pull ends.
  if (!continuePull) releaseIndex();
  if (!continuePull) {
    settledDocs_.clear();
    validSettlements_.clear();
  }
}

std::set<std::string> PullBatchWriter::protectFor(const std::vector<std::string>& queue,
                                                  const std::set<std::string>& repairs,
                                                  const std::optional<std::set<std::string>>& catalogEdits) {
  std::set<std::string> keys;
  for (const std::string& key : queue) {
    if (!repairs.contains(key)) keys.insert(key);
  }
  if (catalogEdits) {
    keys.erase("header");
    keys.erase("catalog");
    keys.insert(catalogEdits->begin(), catalogEdits->end());
  }
  return keys;
}

void PullBatchWriter::unprotect(const std::string& bookId) {
  const auto found = protect_.find(bookId);
  if (found == protect_.end()) return;
  // A whole book's queued keys: let go on a worker.
  if (found->second.size() >= 1024) releaseOnWorker(std::make_shared<std::set<std::string>>(std::move(found->second)));
  protect_.erase(found);
}

std::set<std::string>* PullBatchWriter::protectedKeys(const std::string& bookId) {
  const auto found = protect_.find(bookId);
  return found == protect_.end() ? nullptr : &found->second;
}

bool PullBatchWriter::skips(const std::string& bookId, const std::string& key) const {
  const auto found = protect_.find(bookId);
  return found != protect_.end() && found->second.contains(key);
}

}  // namespace voma
