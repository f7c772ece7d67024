#include "state/sync/pull_batch.h"

#include <algorithm>

#include "domain/sync/on_worker.h"
#include "domain/sync/release_in_turns.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_locked.h"

namespace voma {
namespace {

// Moving this many entries into fresh room takes well under a millisecond.
constexpr std::size_t kSmallList = 2048;
// Indexing this many entries takes a millisecond or two.
constexpr std::size_t kIndexSlice = 4096;

std::string pairKey(const std::string& bookId, const std::string& id) { return bookId + "\t" + id; }
std::string pairKey(const Tx& tx) { return pairKey(tx.bookId, tx.id); }

// Whether the key is the transaction's pair key, without making that key.
bool isPairKeyOf(const std::string& key, const Tx& tx) {
  const std::size_t book = tx.bookId.size();
  return key.size() == book + 1 + tx.id.size() && key.compare(0, book, tx.bookId) == 0 && key[book] == '\t' &&
         key.compare(book + 1, std::string::npos, tx.id) == 0;
}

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

// Made here, a large book's index is let go here in turns.
void PullBatchWriter::releaseIndex() {
  if (!index_) return;
  releaseInTurns(std::make_shared<Index>(std::move(*index_)));
  index_.reset();
}

bool PullBatchWriter::sameShape() const {
  if (transactions_.empty()) return indexedShape_.data == nullptr && indexedShape_.size == 0;
  return indexedShape_.data == transactions_.data() && indexedShape_.size == transactions_.size() &&
         isPairKeyOf(indexedShape_.lastKey, transactions_.back());
}

void PullBatchWriter::noteShape() {
  if (transactions_.empty()) {
    indexedShape_ = {};
    return;
  }
  indexedShape_.data = transactions_.data();
  indexedShape_.size = transactions_.size();
  const Tx& last = transactions_.back();
  // Assigned in place: the key's buffer is reused from entry to entry.
  indexedShape_.lastKey.assign(last.bookId).append(1, '\t').append(last.id);
}

void PullBatchWriter::ensureIndex() {
  if (index_) return;
  index_.emplace();
  // No rehashing while a large book is indexed, nor while the room made for a pull fills.
  index_->reserve(transactions_.capacity());
  noteShape();
  for (std::size_t at = 0; at < transactions_.size(); ++at) (*index_)[pairKey(transactions_[at])] = at;
}

bool PullBatchWriter::wantsIndex() const { return !index_ && transactions_.size() > kIndexSlice; }

// The list may change while the event loop runs: a slice that finds the entries
// indexed so far moved starts over once, and after that the index is made at once.
QCoro::Task<> PullBatchWriter::indexInTurns() {
  const LifeWatch alive = lifetime_.watch();
  for (int tries = 0; tries < 2 && wantsIndex(); ++tries) {
    auto index = std::make_shared<Index>();
    index->reserve(transactions_.capacity());
    const Tx* data = transactions_.data();
    bool kept = true;
    for (std::size_t at = 0; kept && at < transactions_.size();) {
      const std::size_t end = std::min(at + kIndexSlice, transactions_.size());
      for (; at < end; ++at) (*index)[pairKey(transactions_[at])] = at;
      const std::string lastKey = pairKey(transactions_[at - 1]);
      co_await yieldToEventLoop();
      alive.check();
      kept = !index_ && transactions_.data() == data && transactions_.size() >= at &&
             isPairKeyOf(lastKey, transactions_[at - 1]);
    }
    if (kept) {
      index_ = std::move(*index);
      noteShape();
    }
    releaseInTurns(std::move(index));
  }
}

std::optional<std::size_t> PullBatchWriter::positionOf(const std::string& key, const std::string& bookId,
                                                       const std::string& id) {
  ensureIndex();
  const auto found = index_->find(key);
  if (found == index_->end()) {
    if (sameShape()) return std::nullopt;
  } else if (found->second < transactions_.size() && transactions_[found->second].id == id &&
             transactions_[found->second].bookId == bookId) {
    return found->second;
  }
  releaseIndex();
  ensureIndex();
  const auto rebuilt = index_->find(key);
  if (rebuilt == index_->end()) return std::nullopt;
  return rebuilt->second;
}

const Tx* PullBatchWriter::findTx(const std::string& bookId, const std::string& id) {
  const std::optional<std::size_t> at = positionOf(pairKey(bookId, id), bookId, id);
  return at ? &transactions_[*at] : nullptr;
}

void PullBatchWriter::expect(std::size_t more) {
  if (transactions_.size() > kSmallList) return;
  const std::size_t wanted = transactions_.size() + more;
  // The index, made when the list was small, would rehash every entry as it grows.
  if (index_ && index_->size() + more > index_->bucket_count()) index_->reserve(index_->size() + more);
  if (wanted <= transactions_.capacity()) return;
  const bool indexed = index_ && sameShape();
  transactions_.reserve(std::max(wanted, transactions_.capacity() * 2));
  if (indexed) noteShape();
}

void PullBatchWriter::putTx(Tx tx) {
  std::string key = pairKey(tx);
  if (const std::optional<std::size_t> at = positionOf(key, tx.bookId, tx.id)) {
    transactions_[*at] = tx;
  } else {
    (*index_)[key] = transactions_.size();
    transactions_.push_back(tx);
    noteShape();
  }
  const auto [put, added] = puts_.insert_or_assign(std::move(key), Put{std::move(tx), ++nextSerial_});
  if (added) putOrder_.push_back(put->first);
}

void PullBatchWriter::removeTx(const Tx& tx) {
  const std::string key = pairKey(tx);
  if (const std::optional<std::size_t> at = positionOf(key, tx.bookId, tx.id)) {
    index_->erase(key);
    transactions_.erase(transactions_.begin() + static_cast<std::ptrdiff_t>(*at));
    noteShape();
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
std::vector<std::optional<std::size_t>> PullBatchWriter::livePositions(const std::vector<std::string>& keys) {
  std::vector<std::optional<std::size_t>> live(keys.size());
  std::optional<std::unordered_map<std::string, std::size_t>> all;
  for (std::size_t at = 0; at < keys.size(); ++at) {
    const std::string& key = keys[at];
    if (index_) {
      const auto found = index_->find(key);
      if (found != index_->end() && found->second < transactions_.size() &&
          isPairKeyOf(key, transactions_[found->second])) {
        live[at] = found->second;
        continue;
      }
    }
    if (!all) {
      all.emplace();
      for (std::size_t position = 0; position < transactions_.size(); ++position) {
        all->emplace(pairKey(transactions_[position]), position);
      }
    }
    if (const auto found = all->find(key); found != all->end()) live[at] = found->second;
  }
  return live;
}

QCoro::Task<> PullBatchWriter::flush(bool continuePull) {
  if (hooks_.isLocked()) throw SyncLocked();
  const LifeWatch alive = lifetime_.watch();
  // Every put recorded so far has a serial up to this one; one replaced while the
  // flush waits gets a higher one and stays for the next flush.
  const std::uint64_t flushedUpTo = nextSerial_;
  const std::size_t removalCount = removals_.size();
  const std::vector<Tx> removals = removals_;
  const std::size_t droppedCount = droppedFiles_.size();
  const auto dropped = droppedFiles_;
  const std::optional<std::string> dirtyBook = dirtyBook_;
  const bool dirty = dirty_;
  const std::uint64_t dirtySerial = dirtySerial_;

  const std::vector<std::optional<std::size_t>> livePuts = livePositions(putOrder_);
  std::vector<std::string> removedKeys;
  removedKeys.reserve(removals.size());
  for (const Tx& tx : removals) removedKeys.push_back(pairKey(tx));
  const std::vector<std::optional<std::size_t>> liveRemoved = livePositions(removedKeys);
  std::vector<LivePut> writes;
  for (std::size_t at = 0; at < putOrder_.size(); ++at) {
    if (livePuts[at]) writes.push_back({putOrder_[at], *livePuts[at]});
  }
  if (!writes.empty()) {
    co_await writePuts(std::move(writes), flushedUpTo);
    alive.check();
  }
  if (dirtyBook && !dirtyBook->empty() && hooks_.backfillRates) {
    co_await hooks_.backfillRates(*dirtyBook);
    alive.check();
  }
  for (std::size_t at = 0; at < removals.size(); ++at) {
    if (liveRemoved[at]) continue;
    co_await hooks_.forgetTx(removals[at]);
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
  std::erase_if(puts_, [&](const auto& entry) { return entry.second.serial <= flushedUpTo; });
  std::erase_if(putOrder_, [&](const std::string& key) { return !puts_.contains(key); });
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

QCoro::Task<> PullBatchWriter::writePuts(std::vector<LivePut> puts, std::uint64_t flushedUpTo) {
  const LifeWatch alive = lifetime_.watch();
  std::vector<Tx> built;
  built.reserve(puts.size());
  for (const LivePut& put : puts) {
    Tx& pulled = puts_.at(put.key).tx;
    const Tx& live = transactions_[put.position];
    // Changed here since it was pulled (edited while its page waited): the edit
    // wrote itself already, and the pulled copy written after it would take its
    // place in the vault.
    built.push_back(live == pulled ? std::move(pulled) : live);
  }
  // Made here and shared with the vault's writer, whose workers may hold the last share.
  const auto writes = sharedReleasedInTurns(std::move(built));
  std::exception_ptr failure;
  try {
    co_await hooks_.persistTxs(writes);
  } catch (...) {
    failure = std::current_exception();
  }
  alive.check();
  if (!failure) {
    // Written: a later step of the flush that fails must not write them again, emptied.
    for (const LivePut& written : puts) {
      const auto put = puts_.find(written.key);
      if (put != puts_.end() && put->second.serial <= flushedUpTo) puts_.erase(put);
    }
    std::erase_if(putOrder_, [&](const std::string& key) { return !puts_.contains(key); });
    co_return;
  }
  for (std::size_t at = 0; at < puts.size(); ++at) {
    const auto put = puts_.find(puts[at].key);
    if (put != puts_.end() && put->second.serial <= flushedUpTo) put->second.tx = (*writes)[at];
  }
  std::rethrow_exception(failure);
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
