// A pulled access list: what one member's devices may see of the book. A list
// for another member brings only its change records. Otherwise it adds the
// accounts this device lacks and removes those the book's change records
// deleted, never changing an account held here; while the book's catalog has not
// arrived it brings the catalog's tables; and on a member's device it sets the
// member's own groups and grants. Groups are replaced or added, never removed.
#include <algorithm>

#include "domain/common/json.h"
#include "domain/records/account.h"
#include "domain/sync/sync_merge.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/members/book_members.h"
#include "state/sync/pull_batch.h"
#include "state/sync/pulled/pulled_face_kinds.h"
#include "state/sync/pulled/pulled_rows.h"
#include "state/sync/pulled/pulled_tables.h"

namespace voma {
namespace {

void writeWithoutBatch(PulledContext& c) {
  if (c.batch.isOpen()) {
    c.batch.markDirty(c.bookId);
    return;
  }
  c.state.core.notifyListeners();
  c.state.core.trackWrite(c.state.core.persistBook(c.bookId, {}));
}

void mergeAclAccounts(PulledContext& c, PulledRows& rows, const Json& list) {
  std::vector<Account> candidates;
  for (Account& account : pulledRowsOf<Account>(list, c.bookId)) {
    if (account.id.empty() || account.bookId != c.bookId) continue;
    if (!c.batch.skips(c.bookId, "account:" + account.id)) candidates.push_back(std::move(account));
  }
  SyncMergeOptions<Account> options;  // no stamps read: a held account stays as it is
  options.deletedIds = syncDeletedIds(rows.records(c.bookId), "account");
  options.preferLocal = true;
  options.preserveLocalOrder = true;
  std::vector<Account>& accounts = c.state.core.rows().accounts;
  accounts = mergeSyncedById(
      c.bookId, [](const Account& a) { return a.bookId; }, [](const Account& a) { return a.id; }, candidates,
      accounts, options);
  c.state.core.markIdsStale();
}

// The book's groups with the pulled ones put in place or added; true when any changed.
bool applyOwnGroups(PulledContext& c, PulledRows& rows, const Json& list) {
  if (!list.is_array()) return false;
  // A group in this list belongs to this book whatever book it names.
  std::vector<PermissionGroup> pulled;
  for (PermissionGroup& group : pulledRowsOf<PermissionGroup>(list, c.bookId, true)) {
    if (group.id.empty()) continue;
    const auto seen = std::find_if(pulled.begin(), pulled.end(), [&](const auto& g) { return g.id == group.id; });
    if (seen == pulled.end()) {
      pulled.push_back(std::move(group));
    } else {
      *seen = std::move(group);
    }
  }
  if (pulled.empty()) return false;
  std::vector<PermissionGroup> next = rows.groups();
  std::set<std::string> held;
  bool changed = false;
  for (PermissionGroup& group : next) {
    if (group.bookId != c.bookId) continue;
    const auto match = std::find_if(pulled.begin(), pulled.end(), [&](const auto& g) { return g.id == group.id; });
    if (match == pulled.end()) continue;
    held.insert(group.id);
    if (group.toJson().dump() != match->toJson().dump()) changed = true;
    group = *match;
  }
  for (const PermissionGroup& group : pulled) {
    if (held.contains(group.id)) continue;
    next.push_back(group);
    changed = true;
  }
  if (!changed) return false;
  rows.groups() = std::move(next);
  c.state.core.markIdsStale();
  return true;
}

bool applyOwnMember(PulledContext& c, PulledRows& rows, const Json& list) {
  if (!list.is_array()) return false;
  const std::string meId = c.state.members.meOf(c.bookId).id;
  for (const Json& item : list) {
    if (!item.is_object()) continue;
    Person pulled;
    try {
      pulled = Person::fromJson(item);
    } catch (const std::exception&) {
      continue;
    }
    if (pulled.id != meId) continue;
    std::vector<Person>& members = rows.members(c.bookId);
    const auto mine = std::find_if(members.begin(), members.end(), [&](const Person& p) { return p.id == meId; });
    if (mine == members.end()) return false;
    if (mine->permGroupIds == pulled.permGroupIds && mine->accountGrants() == pulled.accountGrants()) return false;
    PersonChanges rights;
    rights.permGroupIds = pulled.permGroupIds;
    rights.grantedAccountIds = pulled.accountGrants();
    *mine = mine->copyWith(rights);
    c.state.core.markIdsStale();
    return true;
  }
  return false;
}

bool applyOwnAccess(PulledContext& c, PulledRows& rows, const Json& record) {
  bool changed = applyOwnGroups(c, rows, pulledField(record, "permGroups"));
  changed = applyOwnMember(c, rows, pulledField(record, "members")) || changed;
  // A member who no longer manages the book has no catalog to push, unless it
  // still holds edits of its own.
  if (!c.state.members.managesBook(c.bookId) && !rows.sync().hasCatalogEdits(c.bookId)) rows.dequeue(c.bookId, {"catalog"});
  return changed;
}

}  // namespace

void applyPulledAcl(PulledContext& c, const Json& record, const FaceMemory& memory) {
  if (!record.is_object()) return;
  PulledRows rows(c.state);
  const bool added = absorbPulledOps(rows, c.batch, c.bookId, pulledField(record, "records"));
  if (c.batch.skips(c.bookId, "acl")) {
    if (added && !c.batch.isOpen()) c.state.core.trackWrite(c.state.core.persistBook(c.bookId, {}));
    return;
  }
  const Json& memberId = pulledField(record, "memberId");
  if (memberId.is_string() && !memberId.get<std::string>().empty() && memberId.get<std::string>() != rows.selfId(c.bookId)) {
    if (added && !c.batch.isOpen()) c.state.core.trackWrite(c.state.core.persistBook(c.bookId, {}));
    return;
  }
  const Json& accounts = pulledField(record, "accounts");
  if (accounts.is_array()) mergeAclAccounts(c, rows, accounts);
  // A device that pushes the catalog holds its key: its tables come from there.
  const bool catalogSeen =
      memory.catalogSeen.contains(c.bookId) || rows.owns(c.bookId) || c.state.members.managesBook(c.bookId);
  if (!catalogSeen) {
    mergeCatalogTables(rows, c.bookId, record, false);
    rows.sync().stampCatalogEdits(c.bookId, true);
  }
  if (!rows.owns(c.bookId)) applyOwnAccess(c, rows, record);
  writeWithoutBatch(c);
}

}  // namespace voma
