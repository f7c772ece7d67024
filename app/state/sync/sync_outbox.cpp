/*
 * Keeps what each book still has to send: queued keys, keys marked sent, repairs, file uploads and
 * a few records about the catalog and access. Keys live as "book, tab, key" texts in OrderedTexts,
 * a set that remembers insertion order, removes lazily and logs its changes for takeChanges().
 * enqueue() decides what enters the queue and tells the caller whether to write and wake;
 * dequeue() and forgetBook() take entries out of every set they may stand in. Removed texts are
 * cleared from the ordered list later, at once or in slices through dropSomeRemoved().
 */
#include "state/sync/sync_outbox.h"

#include <algorithm>
#include <utility>

#include "domain/sync/release_in_turns.h"

namespace voma {
namespace {

// The tab ends the book id, so a scan for book "b1" does not pick up entries of "b10". Book ids
// must therefore hold no tab.
std::string entryOf(const std::string& bookId, const std::string& key) { return bookId + "\t" + key; }

bool has(const std::vector<std::string>& keys, const char* key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Keys only the book's owner or a manager pushes.
bool isFaceKey(const std::string& key) {
  return key == "header" || key == "catalog" || key == "cover" || key == "acl" || key.starts_with("account:");
}

}  // namespace

// Looked up once and copied once where nothing was removed since the last read:
// a push marks a whole book's keys sent one at a time.
bool OrderedTexts::add(std::string text) {
  // The ordered list may still hold a removed copy of this text. It has to be dropped before the
  // insert below, because dropRemoved() keeps whatever members_ contains and would take the old
  // copy for a live one.
  if (removedInItems_ > 0 || passing_) {
    if (members_.contains(text)) return false;
    dropRemoved();  // an item removed and added again must not stand twice
  }
  // With no leftovers in the list, the insert itself serves as the lookup.
  if (!members_.insert(text).second) return false;
  note(true, text);
  items_.push_back(std::move(text));
  return true;
}

// Takes the text out of members_ alone; its slot in items_ stays and is counted until a later
// clean-up, which spares a shift of the list per removal.
bool OrderedTexts::remove(const std::string& text) {
  if (members_.erase(text) == 0) return false;
  ++removedInItems_;
  note(false, text);
  return true;
}

// Changes the list's storage though const: the set's contents, as members_ has them, stay the
// same.
void OrderedTexts::dropRemoved() const {
  // A half-done pass leaves moved-from slots between keptTo_ and passedTo_, so it must be finished
  // before the list is filtered in the ordinary way. Items removed behind the pass may still be
  // counted afterwards, hence no return here.
  if (passing_) {
    // A whole book's accepted keys, perhaps, which grew here: let go here in turns.
    auto gone = std::make_shared<std::vector<std::string>>();
    gone->reserve(removedInItems_);
    passOver(items_.size(), *gone);
    releaseInTurns(std::move(gone));
  }
  if (removedInItems_ == 0) return;
  // Few removed items are erased in place; from kManyRemoved on, the list is split so that the
  // freeing can be spread out.
  if (removedInItems_ < kManyRemoved) {
    std::erase_if(items_, [&](const std::string& item) { return !members_.contains(item); });
    removedInItems_ = 0;
    return;
  }
  // A whole book's accepted keys, which grew here: let go here in turns.
  auto gone = std::make_shared<std::vector<std::string>>();
  gone->reserve(removedInItems_);
  std::vector<std::string> kept;
  // The min keeps the unsigned subtraction from wrapping below zero.
  kept.reserve(items_.size() - std::min(items_.size(), removedInItems_));
  for (std::string& item : items_) (members_.contains(item) ? kept : *gone).push_back(std::move(item));
  items_ = std::move(kept);
  removedInItems_ = 0;
  releaseInTurns(std::move(gone));
}

// Freed here a slice at a time, so the allocator merges a slice's blocks at once
// and never the tens of thousands a whole book leaves.
bool OrderedTexts::dropSomeRemoved(std::size_t count) {
  if (!passing_ && removedInItems_ == 0) return true;
  passing_ = true;
  std::vector<std::string> gone;
  gone.reserve(std::min(count, items_.size()));
  passOver(count, gone);
  return !passing_ && removedInItems_ == 0;
}

// Items removed behind the pass while it runs are left for the next one; those
// ahead of it it drops, and counts.
void OrderedTexts::passOver(std::size_t count, std::vector<std::string>& gone) const {
  const std::size_t end = std::min(items_.size(), passedTo_ + count);
  for (; passedTo_ < end; ++passedTo_) {
    std::string& item = items_[passedTo_];
    if (!members_.contains(item)) {
      gone.push_back(std::move(item));
      ++goneInPass_;
      continue;
    }
    // Skipped when both indexes agree, since moving a string onto itself may lose its text.
    if (keptTo_ != passedTo_) items_[keptTo_] = std::move(item);
    ++keptTo_;
  }
  if (passedTo_ < items_.size()) return;
  items_.resize(keptTo_);
  // Subtracts what this pass dropped and no more, so an item removed behind it stays counted for
  // the next pass.
  removedInItems_ -= std::min(removedInItems_, goneInPass_);
  passing_ = false;
  passedTo_ = keptTo_ = goneInPass_ = 0;
}

// Counts the texts that were really present; unknown ones are passed over and leave no change in
// the log.
std::size_t OrderedTexts::removeAll(const std::unordered_set<std::string>& texts) {
  std::size_t gone = 0;
  for (const std::string& text : texts) {
    if (members_.erase(text) == 0) continue;
    ++gone;
    note(false, text);
  }
  removedInItems_ += gone;
  return gone;
}

void OrderedTexts::reserve(std::size_t more) {
  members_.reserve(members_.size() + more);
  items_.reserve(items_.size() + more);
}

void OrderedTexts::clear() {
  items_.clear();
  removedInItems_ = 0;
  passing_ = false;
  passedTo_ = keptTo_ = goneInPass_ = 0;
  members_.clear();
  changes_.clear();
  // One flag stands for the removal of everything: the next takeChanges() answers none instead of
  // a list.
  changesOverflowed_ = true;
}

void OrderedTexts::note(bool added, const std::string& text) {
  if (changesOverflowed_) return;
  // A log longer than the set itself saves nothing over reading the whole set. With 10 members, 74
  // changes are held and the next one gives the log up until takeChanges() starts it afresh.
  if (changes_.size() >= members_.size() + 64) {
    // Tens of thousands of texts when a whole book's keys came and went, copied
    // here: let go here in turns.
    releaseInTurns(std::make_shared<std::vector<Change>>(std::exchange(changes_, {})));
    changesOverflowed_ = true;
    return;
  }
  changes_.push_back({added, text});
}

// None means the log is incomplete and the whole set must be read; an empty list means nothing
// changed. Either way logging starts again from here, so the caller must act on the answer or lose
// those changes.
std::optional<std::vector<OrderedTexts::Change>> OrderedTexts::takeChanges() {
  const bool overflowed = std::exchange(changesOverflowed_, false);
  std::vector<Change> changes = std::exchange(changes_, {});
  if (overflowed) return std::nullopt;
  return changes;
}

// Filters the keys by the book's rules, queues the rest and reports what should follow. A book
// that is not a cloud book, or a missing isCloudBook rule, queues nothing.
EnqueueOutcome SyncOutbox::enqueue(const std::string& bookId, const std::vector<std::string>& keys, bool remote,
                                   bool seeded, bool protecting) {
  EnqueueOutcome outcome;
  if (!rules_.isCloudBook || !rules_.isCloudBook(bookId)) return outcome;
  const bool pushes = rules_.pushesCatalog && rules_.pushesCatalog(bookId);
  // An "acl" key brings the catalog along in every case, a "header" key unless the call is
  // seeding.
  const bool withCatalog = has(keys, "acl") || (!seeded && has(keys, "header"));
  const bool touchesCatalog = has(keys, "catalog") || withCatalog;
  if (!remote && !seeded && touchesCatalog) outcome.localCatalogEdit = true;
  // Makes an empty edit record if there is none and leaves an existing one alone; settledRepairs()
  // treats an empty one as no edits.
  if (remote && !seeded && touchesCatalog) catalogEdits_.try_emplace(bookId);

  std::vector<std::string> work = keys;
  // May repeat a "catalog" already in keys, which is harmless because the sets take an entry once.
  if (withCatalog) work.push_back("catalog");
  bool changed = false;
  for (const std::string& key : work) {
    if (key.empty()) continue;
    // The 8 is the length of "account:", leaving the bare account id.
    if (key.starts_with("account:") && rules_.keysAccount && !rules_.keysAccount(bookId, key.substr(8))) continue;
    if (rules_.foreignClosedDoc && rules_.foreignClosedDoc(bookId, key)) continue;
    if (isFaceKey(key) && !pushes) continue;
    const std::string entry = entryOf(bookId, key);
    const bool added = queue_.add(entry);
    if (remote) {
      // A key counts as a repair only if this call put it in the queue, so a waiting local edit is
      // not turned into one. The other way round, a local edit of a queued repair takes the mark
      // away.
      if (added && repairs_.add(entry)) changed = true;
    } else if (repairs_.remove(entry)) {
      changed = true;
    }
    changed = changed || added;
    // Keys already queued are protected too, since the caller's wish does not depend on whether
    // the entry is new.
    if (!remote && protecting && key != "header" && key != "catalog") outcome.protect.push_back(key);
  }
  // A catalog touch outside seeding asks for a write even when the queue did not move.
  if (!changed && (seeded || !touchesCatalog)) return outcome;
  outcome.wake = !remote;
  outcome.write = true;
  return outcome;
}

// Taking "catalog" out also ends the book's record of catalog edits. The answer covers the queue
// and the sent marks; repair marks go along without counting.
bool SyncOutbox::dequeue(const std::string& bookId, const std::vector<std::string>& keys) {
  std::unordered_set<std::string> entries;
  for (const std::string& key : keys) {
    if (key == "catalog") catalogEdits_.erase(bookId);
    entries.insert(entryOf(bookId, key));
  }
  const bool lost = queue_.removeAll(entries) + sent_.removeAll(entries) > 0;
  repairs_.removeAll(entries);
  return lost;
}

bool SyncOutbox::dropSomeRemoved(std::size_t count) {
  bool done = true;
  // The call stands before "&& done" so that each set gets its slice even after an earlier one was
  // unfinished.
  for (OrderedTexts* set : {&queue_, &sent_, &repairs_}) done = set->dropSomeRemoved(count) && done;
  return done;
}

bool SyncOutbox::markSent(const std::string& bookId, const std::vector<std::string>& keys) {
  bool added = false;
  for (const std::string& key : keys) {
    // add() comes first in the expression; behind "|| added" it would be skipped after the first
    // new key.
    if (!key.empty()) added = sent_.add(entryOf(bookId, key)) || added;
  }
  return added;
}

// Answers whether anything at all was held for the book. Each removal stands left of "|| any" so
// that none is short-circuited away.
bool SyncOutbox::forgetBook(const std::string& bookId) {
  const std::string prefix = bookId + "\t";
  bool any = false;
  for (OrderedTexts* set : {&queue_, &repairs_, &sent_}) {
    // Entries are collected first, because removing while walking items() would change the set
    // under the loop.
    std::unordered_set<std::string> ofBook;
    for (const std::string& entry : set->items()) {
      if (entry.starts_with(prefix)) ofBook.insert(entry);
    }
    any = set->removeAll(ofBook) > 0 || any;
  }
  any = seeded_.remove(bookId) || any;
  any = accessPrints_.erase(bookId) > 0 || any;
  any = catalogEdits_.erase(bookId) > 0 || any;
  any = facePushed_.erase(bookId) > 0 || any;
  const auto ofBook = [&](const auto& item) { return item.bookId == bookId; };
  any = std::erase_if(ups_, ofBook) > 0 || any;
  any = std::erase_if(drops_, ofBook) > 0 || any;
  any = std::erase_if(voids_, ofBook) > 0 || any;
  return any;
}

std::vector<std::string> SyncOutbox::queueOf(const std::string& bookId) const {
  std::vector<std::string> keys;
  const std::string prefix = bookId + "\t";
  for (const std::string& entry : queue_.items()) {
    if (entry.starts_with(prefix)) keys.push_back(entry.substr(prefix.size()));
  }
  return keys;
}

// Kinds match as prefixes: "doc:" finds "doc:7", and a kind without a colon also finds longer keys
// that begin with it.
std::vector<std::string> SyncOutbox::queuedOfKinds(const std::string& bookId,
                                                  std::initializer_list<std::string_view> kinds) const {
  std::vector<std::string> keys;
  const std::string prefix = bookId + "\t";
  for (const std::string& entry : queue_.items()) {
    if (!entry.starts_with(prefix)) continue;
    const std::string_view key = std::string_view(entry).substr(prefix.size());
    if (std::any_of(kinds.begin(), kinds.end(), [&](std::string_view kind) { return key.starts_with(kind); })) {
      keys.emplace_back(key);
    }
  }
  return keys;
}

std::set<std::string> SyncOutbox::repairsOf(const std::string& bookId) const {
  std::set<std::string> keys;
  const std::string prefix = bookId + "\t";
  for (const std::string& entry : repairs_.items()) {
    if (entry.starts_with(prefix)) keys.insert(entry.substr(prefix.size()));
  }
  return keys;
}

// Repairs count as well, since they stand in the queue; a waiting upload is enough by itself.
bool SyncOutbox::hasOutbound(const std::string& bookId) const {
  const std::string prefix = bookId + "\t";
  return std::any_of(queue_.items().begin(), queue_.items().end(),
                     [&](const std::string& entry) { return entry.starts_with(prefix); }) ||
         std::any_of(ups_.begin(), ups_.end(), [&](const SyncFileUp& up) { return up.bookId == bookId; });
}

bool SyncOutbox::isSent(const std::string& bookId, const std::string& key) const {
  return sent_.contains(entryOf(bookId, key));
}

bool SyncOutbox::isQueued(const std::string& bookId, const std::string& key) const {
  return queue_.contains(entryOf(bookId, key));
}

bool SyncOutbox::isRepair(const std::string& bookId, const std::string& key) const {
  return repairs_.contains(entryOf(bookId, key));
}

// Queued keys come first in queue order, then waiting uploads as "file:" and the file id.
std::vector<std::string> SyncOutbox::pendingSyncKeys(const std::string& bookId) const {
  std::vector<std::string> keys = queueOf(bookId);
  for (const SyncFileUp& up : ups_) {
    if (up.bookId == bookId) keys.push_back("file:" + up.fileId);
  }
  return keys;
}

std::optional<SyncVoid> SyncOutbox::pendingVoid(const std::string& bookId, const std::string& txId) const {
  for (const SyncVoid& item : voids_) {
    if (item.bookId == bookId && item.id == txId) return item;
  }
  return std::nullopt;
}

std::optional<std::string> SyncOutbox::pendingUploadBucket(const std::string& bookId, const std::string& fileId) const {
  for (const SyncFileUp& up : ups_) {
    if (up.bookId == bookId && up.fileId == fileId) return up.bucketId;
  }
  return std::nullopt;
}

// The predicate is asked about this book's uploads and no others.
bool SyncOutbox::dropUploads(const std::string& bookId, const std::function<bool(const SyncFileUp&)>& drops) {
  return std::erase_if(ups_, [&](const SyncFileUp& up) { return up.bookId == bookId && drops(up); }) > 0;
}

bool SyncOutbox::wantUpload(const std::string& bookId, const std::string& bucketId,
                            const std::vector<std::string>& fileIds) {
  bool added = false;
  for (const std::string& fileId : fileIds) {
    // A file already waiting keeps its first bucket even if this call names another. Repeats
    // within fileIds fall away too, as the list grows inside the loop.
    if (pendingUploadBucket(bookId, fileId)) continue;
    ups_.push_back({bookId, fileId, bucketId});
    added = true;
  }
  return added;
}

// None means no record at all, while an empty set is what enqueue() leaves for a remote catalog
// change.
std::optional<std::set<std::string>> SyncOutbox::catalogEditsOf(const std::string& bookId) const {
  const auto found = catalogEdits_.find(bookId);
  if (found == catalogEdits_.end()) return std::nullopt;
  return found->second;
}

std::optional<AccessPrint> SyncOutbox::accessPrintOf(const std::string& bookId) const {
  const auto found = accessPrints_.find(bookId);
  if (found == accessPrints_.end()) return std::nullopt;
  return found->second;
}

// Answers the queued repairs that would change nothing, all of them or none. Queued "acl" and
// "catalog", both repairs, with a matching print three days old, give both keys; one further key
// of the book, a waiting upload or a recorded catalog edit gives an empty list.
std::vector<std::string> SyncOutbox::settledRepairs(const std::string& bookId, const std::string& currentPrint,
                                                    std::int64_t nowMs) const {
  constexpr std::int64_t kPrintLifeMs = 7LL * 24 * 60 * 60 * 1000;
  // Asked before every push: a long queue is left at its first key that is no repair.
  if (!isQueued(bookId, "acl")) return {};
  const std::string prefix = bookId + "\t";
  std::vector<std::string> keys;
  for (const std::string& entry : queue_.items()) {
    if (!entry.starts_with(prefix)) continue;
    std::string key = entry.substr(prefix.size());
    if ((key != "acl" && key != "catalog") || !isRepair(bookId, key)) return {};
    keys.push_back(std::move(key));
  }
  if (std::any_of(ups_.begin(), ups_.end(), [&](const SyncFileUp& up) { return up.bookId == bookId; })) return {};
  const std::optional<std::set<std::string>> edits = catalogEditsOf(bookId);
  if (edits && !edits->empty()) return {};
  const std::optional<AccessPrint> print = accessPrintOf(bookId);
  // A print from the future, as after the clock was set back, is refused like one older than seven
  // days (604,800,000 ms), so a repair is not held off forever.
  if (!print || print->at > nowMs || nowMs - print->at > kPrintLifeMs || print->digest != currentPrint) return {};
  return keys;
}

// None when nothing is recorded for the book, as after forgetBook().
std::optional<std::string> SyncOutbox::facePushedOf(const std::string& bookId) const {
  const auto found = facePushed_.find(bookId);
  if (found == facePushed_.end()) return std::nullopt;
  return found->second;
}

}  // namespace voma
