/*
 * Keeps a copy of what memory holds for one book and puts it back under the old id, whether or not
 * the renaming had begun. capture and restore both walk the list in pairUp, with functions that
 * copy in opposite directions; the book entry, the transactions, the PIN list and the id sets are
 * handled beside it. Only memory is covered: stored rows, locks and the catalog are left to the
 * caller. A snapshot is good for one restore, which moves its transactions out.
 */
#include "state/transfer/fork_snap.h"

#include <algorithm>
#include <memory>

#include "domain/sync/on_worker.h"

#include "state/catalog/book_opening.h"
#include "state/members/book_members.h"
#include "state/state_core.h"

namespace voma {
namespace {

// Copies the rows in their present order, so they come back in that order among themselves.
template <class Row>
std::vector<Row> rowsOfBook(const std::vector<Row>& rows, const std::string& bookId) {
  std::vector<Row> found;
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(found), [&](const Row& row) { return row.bookId == bookId; });
  return found;
}

// The book's rows under either id give way to the kept ones, appended after the
// other books' rows.
template <class Row>
void putRows(std::vector<Row>& rows, const std::vector<Row>& kept, const std::string& oldId, const std::string& newId) {
  // Both ids are cleared because the failure may have come before or after the renaming, and
  // either set would double the kept rows.
  std::erase_if(rows, [&](const Row& row) { return row.bookId == oldId || row.bookId == newId; });
  rows.insert(rows.end(), kept.begin(), kept.end());
}

// The same for the entries, which are many: the kept ones move in, and the ones
// that give way are let go on a worker.
void putEntries(std::vector<Tx>& live, std::vector<Tx> kept, const std::string& oldId, const std::string& newId) {
  // Other books' entries are moved over one by one and keep their order; what remains in live is
  // the given-up entries and emptied shells.
  std::vector<Tx> next;
  for (Tx& tx : live) {
    if (tx.bookId != oldId && tx.bookId != newId) next.push_back(std::move(tx));
  }
  // With no other book's entries the kept vector is taken whole, without touching its elements.
  if (next.empty()) {
    next = std::move(kept);
  } else {
    next.insert(next.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
  }
  // After the swap next holds the former contents of live, which are then freed on a worker.
  std::swap(live, next);
  releaseOnWorker(std::make_shared<std::vector<Tx>>(std::move(next)));
}

// An empty result records that the book had no entry, which putEntry needs to tell apart from a
// default value.
template <class Map>
std::optional<typename Map::mapped_type> entryOf(const Map& map, const std::string& key) {
  const auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

// Restores absence too: if the book had no failCount at capture and gained one during the move,
// neither id has one afterwards.
template <class Map>
void putEntry(Map& map, const std::optional<typename Map::mapped_type>& kept, const std::string& oldId,
              const std::string& newId) {
  map.erase(newId);
  if (kept) {
    map.insert_or_assign(oldId, *kept);
  } else {
    map.erase(oldId);
  }
}

// The same for a set, where kept says whether the old id was a member.
void putMember(std::set<std::string>& set, bool kept, const std::string& oldId, const std::string& newId) {
  set.erase(newId);
  if (kept) {
    set.insert(oldId);
  } else {
    set.erase(oldId);
  }
}

}  // namespace

// The one list of what is paired for both directions. A record type or per-book map added to the
// state belongs here, or a roll back loses it. Snap is a template parameter so that restore can
// pass a const snapshot.
template <class Snap, class Rows, class Entries>
void ForkSnap::pairUp(Snap& snap, TransferState& state, Rows&& rows, Entries&& entries) {
  BookRows& held = state.core.rows();
  // The members are references to the live containers, so restore changes the real ones even
  // through this const object.
  const PerBookMemory memory = state.host.perBookMemory();
  rows(held.accounts, snap.accounts);
  rows(held.categories, snap.categories);
  rows(held.merchants, snap.merchants);
  rows(held.ownerDevices, snap.ownerDevices);
  rows(held.groups, snap.permGroups);
  rows(held.pipelines, snap.pipelines);
  rows(held.docs, snap.bookDocs);
  rows(held.shortcuts, snap.shortcuts);
  entries(held.members, snap.members);
  entries(held.features, snap.features);
  entries(held.fx, snap.fx);
  entries(held.history, snap.records);
  entries(memory.keys, snap.bmk);
  entries(memory.configRevs, snap.revConfig);
  entries(memory.ledgerRevs, snap.revLedger);
  entries(memory.bio, snap.bookBio);
  entries(memory.graceSec, snap.graceSec);
  entries(memory.destroyOnFail, snap.destroyOnFail);
  entries(memory.failCount, snap.failCount);
  entries(memory.lockUntil, snap.lockUntil);
  entries(state.members.bookActor_, snap.actor);
  entries(memory.lastConfigWrites, snap.persistTail);
  entries(state.opening.unreadableRows_, snap.unreadable);
  entries(state.members.grantedAccountCaps_, snap.grantedCaps);
}

// The entries come in ready, because copying them involves waiting and this function does not
// wait. It must run before anything is renamed, as it looks up the old id only.
ForkSnap ForkSnap::capture(TransferState& state, const std::string& bookId, std::vector<Tx> entries) {
  ForkSnap snap;
  snap.bookId = bookId;
  snap.transactions = std::move(entries);
  if (const Book* book = state.core.bookById(bookId)) snap.book = *book;
  pairUp(snap, state, [&](const auto& live, auto& kept) { kept = rowsOfBook(live, bookId); },
         [&](const auto& live, auto& kept) { kept = entryOf(live, bookId); });
  const PerBookMemory memory = state.host.perBookMemory();
  snap.pinOn = std::find(memory.pinOn.begin(), memory.pinOn.end(), bookId) != memory.pinOn.end();
  snap.loaded = memory.loaded.contains(bookId);
  snap.modeKnown = memory.modeKnown.contains(bookId);
  snap.joined = memory.joined.contains(bookId);
  // A single value for the whole state, not one per book id.
  snap.membersHydrated = state.members.membersHydrated_;
  return snap;
}

void ForkSnap::restore(TransferState& state, const std::string& newId) {
  const std::string& oldId = bookId;
  BookRows& held = state.core.rows();
  for (Book& each : held.books) {
    // Overwritten in place, so the book keeps its position in the list. A book no longer listed is
    // not added again; rollBack deals with that case before calling this.
    if (each.id == oldId || each.id == newId) each = book;
  }
  putEntries(held.transactions, std::move(transactions), oldId, newId);
  // The const view makes the kept side read-only in the functions below.
  const ForkSnap& kept = *this;
  pairUp(kept, state, [&](auto& live, const auto& rows) { putRows(live, rows, oldId, newId); },
         [&](auto& live, const auto& entry) { putEntry(live, entry, oldId, newId); });
  const PerBookMemory memory = state.host.perBookMemory();
  // During a move the list can hold both ids. Clearing both first leaves the old one in it once at
  // most.
  std::erase_if(memory.pinOn, [&](const std::string& id) { return id == oldId || id == newId; });
  if (pinOn) memory.pinOn.push_back(oldId);
  putMember(memory.loaded, loaded, oldId, newId);
  putMember(memory.modeKnown, modeKnown, oldId, newId);
  putMember(memory.joined, joined, oldId, newId);
  state.members.membersHydrated_ = membersHydrated;
  // Changed only where the new id stands, so if another book has become current meanwhile, it
  // stays current.
  if (held.currentBookId == newId) held.currentBookId = oldId;
  if (state.opening.openingBookId_ == newId) state.opening.openingBookId_ = oldId;
  state.core.markIdsStale();
}

}  // namespace voma
