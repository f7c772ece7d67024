#include "state/transfer/fork_snap.h"

#include <algorithm>

#include "state/app_state.h"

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

ForkSnap ForkSnap::capture(const AppState& state, const std::string& bookId) {
  ForkSnap snap;
  snap.bookId = bookId;
  if (const Book* book = state.bookById(bookId)) snap.book = *book;
  snap.accounts = rowsOfBook(state.accounts, bookId);
  snap.categories = rowsOfBook(state.categories, bookId);
  snap.merchants = rowsOfBook(state.merchants, bookId);
  snap.transactions = rowsOfBook(state.transactions, bookId);
  snap.ownerDevices = rowsOfBook(state.ownerDevices_, bookId);
  snap.permGroups = rowsOfBook(state.permGroups_, bookId);
  snap.pipelines = rowsOfBook(state.pipelines_, bookId);
  snap.bookDocs = rowsOfBook(state.bookDocs_, bookId);
  snap.shortcuts = rowsOfBook(state.shortcuts_, bookId);
  snap.members = entryOf(state.membersByBook_, bookId);
  snap.features = entryOf(state.bookFeatures_, bookId);
  snap.fx = entryOf(state.bookFx_, bookId);
  snap.records = entryOf(state.opRecords_, bookId);
  snap.bmk = entryOf(state.bmk_, bookId);
  snap.revConfig = entryOf(state.revConfig_, bookId);
  snap.revLedger = entryOf(state.revLedger_, bookId);
  snap.bookBio = entryOf(state.bookBio_, bookId);
  snap.graceSec = entryOf(state.bookGraceSec_, bookId);
  snap.destroyOnFail = entryOf(state.bookDestroyOnFail_, bookId);
  snap.failCount = entryOf(state.bookFailCount_, bookId);
  snap.lockUntil = entryOf(state.bookLockUntil_, bookId);
  snap.actor = entryOf(state.bookActor_, bookId);
  snap.persistTail = entryOf(state.persistTail_, bookId);
  snap.unreadable = entryOf(state.unreadableRows_, bookId);
  snap.grantedCaps = entryOf(state.grantedAccountCaps_, bookId);
  snap.pinOn = std::find(state.pinOn_.begin(), state.pinOn_.end(), bookId) != state.pinOn_.end();
  snap.loaded = state.loaded_.contains(bookId);
  snap.modeKnown = state.modeKnown_.contains(bookId);
  snap.joined = state.joinedBooks_.contains(bookId);
  snap.membersHydrated = state.membersHydrated_;
  return snap;
}

void ForkSnap::restore(AppState& state, const std::string& newId) const {
  const std::string& oldId = bookId;
  for (Book& each : state.books) {
    if (each.id == oldId || each.id == newId) each = book;
  }
  putRows(state.accounts, accounts, oldId, newId);
  putRows(state.categories, categories, oldId, newId);
  putRows(state.merchants, merchants, oldId, newId);
  putRows(state.transactions, transactions, oldId, newId);
  putRows(state.ownerDevices_, ownerDevices, oldId, newId);
  putRows(state.permGroups_, permGroups, oldId, newId);
  putRows(state.pipelines_, pipelines, oldId, newId);
  putRows(state.bookDocs_, bookDocs, oldId, newId);
  putRows(state.shortcuts_, shortcuts, oldId, newId);
  putEntry(state.membersByBook_, members, oldId, newId);
  putEntry(state.bookFeatures_, features, oldId, newId);
  putEntry(state.bookFx_, fx, oldId, newId);
  putEntry(state.opRecords_, records, oldId, newId);
  putEntry(state.bmk_, bmk, oldId, newId);
  putEntry(state.revConfig_, revConfig, oldId, newId);
  putEntry(state.revLedger_, revLedger, oldId, newId);
  putEntry(state.bookBio_, bookBio, oldId, newId);
  putEntry(state.bookGraceSec_, graceSec, oldId, newId);
  putEntry(state.bookDestroyOnFail_, destroyOnFail, oldId, newId);
  putEntry(state.bookFailCount_, failCount, oldId, newId);
  putEntry(state.bookLockUntil_, lockUntil, oldId, newId);
  putEntry(state.bookActor_, actor, oldId, newId);
  putEntry(state.persistTail_, persistTail, oldId, newId);
  putEntry(state.unreadableRows_, unreadable, oldId, newId);
  putEntry(state.grantedAccountCaps_, grantedCaps, oldId, newId);
  std::erase_if(state.pinOn_, [&](const std::string& id) { return id == oldId || id == newId; });
  if (pinOn) state.pinOn_.push_back(oldId);
  putMember(state.loaded_, loaded, oldId, newId);
  putMember(state.modeKnown_, modeKnown, oldId, newId);
  putMember(state.joinedBooks_, joined, oldId, newId);
  state.membersHydrated_ = membersHydrated;
  if (state.currentBookId == newId) state.currentBookId = oldId;
  if (state.openingBookId_ == newId) state.openingBookId_ = oldId;
  state.markIdsStale();
}

}  // namespace voma
