#include "state/transfer/fork_snap.h"

#include <algorithm>

#include "state/app_state.h"
#include "state/catalog/book_opening.h"
#include "state/members/book_members.h"

namespace voma {
namespace {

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
  std::erase_if(rows, [&](const Row& row) { return row.bookId == oldId || row.bookId == newId; });
  rows.insert(rows.end(), kept.begin(), kept.end());
}

template <class Map>
std::optional<typename Map::mapped_type> entryOf(const Map& map, const std::string& key) {
  const auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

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

void putMember(std::set<std::string>& set, bool kept, const std::string& oldId, const std::string& newId) {
  set.erase(newId);
  if (kept) {
    set.insert(oldId);
  } else {
    set.erase(oldId);
  }
}

}  // namespace

template <class Snap, class State, class Rows, class Entries>
void ForkSnap::pairUp(Snap& snap, State& state, Rows&& rows, Entries&& entries) {
  rows(state.accounts, snap.accounts);
  rows(state.categories, snap.categories);
  rows(state.merchants, snap.merchants);
  rows(state.transactions, snap.transactions);
  rows(state.ownerDevices_, snap.ownerDevices);
  rows(state.permGroups_, snap.permGroups);
  rows(state.pipelines_, snap.pipelines);
  rows(state.bookDocs_, snap.bookDocs);
  rows(state.shortcuts_, snap.shortcuts);
  entries(state.membersByBook_, snap.members);
  entries(state.bookFeatures_, snap.features);
  entries(state.bookFx_, snap.fx);
  entries(state.opRecords_, snap.records);
  entries(state.bmk_, snap.bmk);
  entries(state.revConfig_, snap.revConfig);
  entries(state.revLedger_, snap.revLedger);
  entries(state.bookBio_, snap.bookBio);
  entries(state.bookGraceSec_, snap.graceSec);
  entries(state.bookDestroyOnFail_, snap.destroyOnFail);
  entries(state.bookFailCount_, snap.failCount);
  entries(state.bookLockUntil_, snap.lockUntil);
  entries(state.members().bookActor_, snap.actor);
  entries(state.persistTail_, snap.persistTail);
  entries(state.opening().unreadableRows_, snap.unreadable);
  entries(state.members().grantedAccountCaps_, snap.grantedCaps);
}

ForkSnap ForkSnap::capture(const AppState& state, const std::string& bookId) {
  ForkSnap snap;
  snap.bookId = bookId;
  if (const Book* book = state.bookById(bookId)) snap.book = *book;
  pairUp(snap, state, [&](const auto& live, auto& kept) { kept = rowsOfBook(live, bookId); },
         [&](const auto& live, auto& kept) { kept = entryOf(live, bookId); });
  snap.pinOn = std::find(state.pinOn_.begin(), state.pinOn_.end(), bookId) != state.pinOn_.end();
  snap.loaded = state.loaded_.contains(bookId);
  snap.modeKnown = state.modeKnown_.contains(bookId);
  snap.joined = state.joinedBooks_.contains(bookId);
  snap.membersHydrated = state.members().membersHydrated_;
  return snap;
}

void ForkSnap::restore(AppState& state, const std::string& newId) const {
  const std::string& oldId = bookId;
  for (Book& each : state.books) {
    if (each.id == oldId || each.id == newId) each = book;
  }
  pairUp(*this, state, [&](auto& live, const auto& kept) { putRows(live, kept, oldId, newId); },
         [&](auto& live, const auto& kept) { putEntry(live, kept, oldId, newId); });
  std::erase_if(state.pinOn_, [&](const std::string& id) { return id == oldId || id == newId; });
  if (pinOn) state.pinOn_.push_back(oldId);
  putMember(state.loaded_, loaded, oldId, newId);
  putMember(state.modeKnown_, modeKnown, oldId, newId);
  putMember(state.joinedBooks_, joined, oldId, newId);
  state.members().membersHydrated_ = membersHydrated;
  if (state.currentBookId == newId) state.currentBookId = oldId;
  if (state.opening().openingBookId_ == newId) state.opening().openingBookId_ = oldId;
  state.markIdsStale();
}

}  // namespace voma
