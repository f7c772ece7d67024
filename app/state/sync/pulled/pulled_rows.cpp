/*
 * Gives the appliers live references into the core's rows, and turns the JSON of pulled records
 * into typed rows and change records. A change made through a reference is in the state at once,
 * and saving it is left to the pull batch. patchCover and dequeue are the exceptions: they start
 * their own write. The free functions below read JSON defensively, so a damaged record or row adds
 * nothing and does not stop the pull.
 */
#include "state/sync/pulled/pulled_rows.h"

#include <algorithm>

#include "domain/common/json.h"
#include "domain/records/account.h"
#include "domain/records/category.h"
#include "domain/records/merchant.h"
#include "domain/vault/book_store.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/members/book_members.h"
#include "state/sync/pull_batch.h"

namespace voma {

// Indexing a standard map adds an empty list for a book that had none, so even a read through here
// or through records() can add an entry.
std::vector<Person>& PulledRows::members(const std::string& bookId) { return state_.core.rows().members[bookId]; }
std::vector<PermissionGroup>& PulledRows::groups() { return state_.core.rows().groups; }
std::vector<DocPipeline>& PulledRows::pipelines() { return state_.core.rows().pipelines; }
std::map<std::string, BookFeatures>& PulledRows::features() { return state_.core.rows().features; }
std::map<std::string, BookFx>& PulledRows::fx() { return state_.core.rows().fx; }
std::vector<OwnerDevice>& PulledRows::ownerDevices() { return state_.core.rows().ownerDevices; }
const std::vector<OpRecord>& PulledRows::records(const std::string& bookId) { return state_.core.rows().history[bookId]; }

// Points into the live list, so it must not be kept across a change that adds or removes books.
Book* PulledRows::book(const std::string& bookId) {
  const auto row = std::find_if(state_.core.rows().books.rbegin(), state_.core.rows().books.rend(),
                                [&](const Book& each) { return each.id == bookId; });
  return row == state_.core.rows().books.rend() ? nullptr : &*row;
}

bool PulledRows::joined(const std::string& bookId) const { return state_.core.isJoinedBook(bookId); }
bool PulledRows::owns(const std::string& bookId) const { return state_.members.isOwnerOf(bookId); }

std::string PulledRows::selfId(const std::string& bookId) const {
  const auto actor = state_.members.actorOf(bookId);
  // An actor that is set but empty counts as none, and the member's own id is used instead.
  if (actor && !actor->empty()) return *actor;
  return state_.members.meOf(bookId).id;
}

// Meant for comparing before and after a merge. Order counts: the same members in another order
// give another text.
std::string PulledRows::accessShape(const std::string& bookId) {
  Json shape = Json::array();
  for (const Person& person : members(bookId)) shape.push_back(person.toJson());
  for (const PermissionGroup& group : state_.core.rows().groups) {
    if (group.bookId == bookId) shape.push_back(group.toJson());
  }
  return shape.dump();
}

void PulledRows::membersHydrated() { state_.members.markMembersHydrated(); }
SyncCoordination& PulledRows::sync() { return state_.core.sync(); }
std::shared_ptr<SyncCoordination> PulledRows::sharedSync() { return state_.host.sharedSync(); }

void PulledRows::patchCover(const std::string& bookId, const BookChanges& changes) {
  Book* row = book(bookId);
  if (!row) return;
  *row = row->copyWith(changes);
  state_.core.notifyListeners();
  state_.core.trackWrite(state_.host.persistCatalog());
}

std::optional<std::filesystem::path> PulledRows::coversDir() const {
  if (!state_.host.store()) return std::nullopt;
  return state_.host.store()->coversDir();
}

LifeWatch PulledRows::watch() { return state_.host.stateWatch(); }

// Writes the outbox on each call, even when none of the keys was queued, unlike the ledger's
// dequeue.
void PulledRows::dequeue(const std::string& bookId, const std::vector<std::string>& keys) {
  state_.core.sync().dequeue(bookId, keys);
  state_.core.trackWrite(state_.core.persistOutbox());
}

const Json& pulledField(const Json& record, const char* key) {
  // Static, so that a missing key can be answered with a reference that outlives the call. A found
  // field lives only as long as the record, so the record must not be a temporary.
  static const Json none;
  if (!record.is_object()) return none;
  const auto found = record.find(key);
  return found == record.end() ? none : *found;
}

bool absorbPulledOps(PulledRows& rows, PullBatchWriter& batch, const std::string& bookId, const Json& value) {
  std::vector<OpRecord> records;
  try {
    records = opRecordsFromJson(value);
  } catch (const std::exception&) {
    return false;  // a list that does not read brings nothing
  }
  if (!rows.state().host.keepOps(bookId, records)) return false;
  // Outside an open batch nothing is marked, and the true result is the caller's only sign that
  // the history grew.
  if (batch.isOpen()) batch.markDirty(bookId);
  return true;
}

template <class Row>
std::vector<Row> pulledRowsOf(const Json& list, const std::string& bookId, bool forceBook) {
  std::vector<Row> rows;
  if (!list.is_array()) return rows;
  for (const Json& item : list) {
    if (!item.is_object()) continue;
    // The pulled list is const, so the book is filled in on a copy.
    Json copy = item;
    const auto given = copy.find("bookId");
    // A row whose book is named by something other than a text belongs nowhere.
    if (given != copy.end() && !given->is_null() && !given->is_string()) continue;
    // The check above leaves only text, null or a missing key, so reading a string here cannot
    // throw. For book "b1", a row without "bookId" gets "b1", a row naming "b2" keeps it unless
    // forceBook is set, and a row with the number 7 is already skipped, even under forceBook.
    if (forceBook || given == copy.end() || given->is_null() || given->get<std::string>().empty()) {
      copy["bookId"] = bookId;
    }
    try {
      rows.push_back(Row::fromJson(copy));
    } catch (const std::exception&) {
      // A row that does not read is left out; the others still merge.
    }
  }
  return rows;
}

// The template's body is in this file, so a new row type needs its own line here or callers
// elsewhere fail to link.
template std::vector<Account> pulledRowsOf<Account>(const Json&, const std::string&, bool);
template std::vector<Category> pulledRowsOf<Category>(const Json&, const std::string&, bool);
template std::vector<Merchant> pulledRowsOf<Merchant>(const Json&, const std::string&, bool);
template std::vector<PermissionGroup> pulledRowsOf<PermissionGroup>(const Json&, const std::string&, bool);
template std::vector<DocPipeline> pulledRowsOf<DocPipeline>(const Json&, const std::string&, bool);

}  // namespace voma
