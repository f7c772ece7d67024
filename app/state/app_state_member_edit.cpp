// Managers editing a book's members and permission groups. Every accepted edit
// leaves a change record in the book's history, is persisted and queues the
// book's access for the next push; a refused one changes nothing.
#include <algorithm>

#include "domain/common/last_where.h"
#include "domain/names/book_name.h"
#include "domain/common/clock.h"
#include "domain/pairing/device_code.h"
#include "domain/common/white_space.h"
#include "state/app_state.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

// Stands between the old and the new value in every change text, as in "note:old→new".
const char* const kArrow = "\u2192";

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Same ids, whatever their order.
bool sameIdList(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Equal sizes make this one-way search enough as long as neither list repeats an id.
  return a.size() == b.size() && std::all_of(a.begin(), a.end(), [&](const std::string& id) { return contains(b, id); });
}

// An empty list gives an empty text; {"A", "B"} gives "A, B".
std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += ", ";
    text += part;
  }
  return text;
}

const char* onOff(bool on) { return on ? "on" : "off"; }

// Gives field:before→after without spaces, the same shape as the other lines of permDiff.
std::string scopeChange(const char* field, TxScope before, TxScope after) {
  return std::string(field) + ":" + std::string(txScopeName(before)) + kArrow + std::string(txScopeName(after));
}

// Trims before clamping, so outer blanks do not use up the length limit. A name of blanks comes
// out empty, which addPermGroup and updatePermGroup refuse.
std::string cleanName(const std::string& name) { return clampAccountName(trimWhiteSpace(name)); }

}  // namespace

// Looks only at the member list of the current book: the id must belong to a listed member that
// either carries this device's id or owns this device. Unlike isMe, an id that is not listed is
// never taken for self.
bool AppState::isSelfMember_(const std::string& memberId) const {
  const auto people = membersOf(currentBookId);
  return std::any_of(people.begin(), people.end(), [&](const Person& p) {
    return p.id == memberId && (p.id == device.deviceId || p.ownsDevice(device.deviceId));
  });
}

// Only builds the record; the caller hands it to keepOps. The actor is the member this device is
// in the current book.
OpRecord AppState::memberOp_(const std::string& action, const std::string& subjectId, const std::string& text) {
  OpRecord record;
  record.id = nextId("rec");
  record.at = Clock::now();
  record.actorId = meOf(currentBookId).id;
  if (looksLikeDeviceId(device.deviceId)) record.deviceId = device.deviceId;
  record.scope = "member";
  record.action = action;
  record.subjectId = subjectId;
  record.text = text;
  return record;
}

// Ids without a stored group are left out of the text. oneLine keeps a name from breaking the
// one-line-per-change format.
std::string AppState::groupNames_(const std::vector<std::string>& groupIds) const {
  std::vector<std::string> names;
  for (const std::string& id : groupIds) {
    if (const auto group = groupById(id)) names.push_back(oneLine(group->name));
  }
  return joined(names);
}

// Titles without currency; accounts the current member may not see stay unnamed.
std::string AppState::accountNames_(const std::vector<std::string>& accountIds) const {
  std::vector<std::string> names;
  for (const std::string& id : accountIds) {
    if (id.empty() || !canSeeAccount(id)) continue;
    const auto account = std::find_if(accounts.begin(), accounts.end(), [&](const Account& a) { return a.id == id; });
    if (account == accounts.end()) continue;
    names.push_back(oneLine(setup_->accountTitle(*account, false)));
  }
  return joined(names);
}

// Compares field by field and gives one line per difference, in a fixed order, or nullopt when
// nothing differs. A group renamed from A to B that also gains viewBalance gives "name:A→B", a
// line break, then "viewBalance:on". The id, bookId and at fields are not compared.
std::optional<std::string> AppState::permDiff(const PermissionGroup& before, const PermissionGroup& after) const {
  std::vector<std::string> lines;
  // A group without an earlier name gets "name:B" with no arrow, which is how a new group appears.
  // An emptied name gives no line.
  if (before.name != after.name && !after.name.empty()) {
    lines.push_back(before.name.empty() ? "name:" + oneLine(after.name)
                                        : "name:" + oneLine(before.name) + kArrow + oneLine(after.name));
  }
  if (before.note != after.note) lines.push_back("note:" + oneLine(before.note) + kArrow + oneLine(after.note));
  if (before.allAccounts != after.allAccounts) lines.push_back(std::string("allAccounts:") + onOff(after.allAccounts));
  // The ids decide, not the names: when only accounts hidden from the current member changed, the
  // line still appears, as "accounts:→".
  if (!sameIdList(before.accountIds, after.accountIds)) {
    lines.push_back("accounts:" + accountNames_(before.accountIds) + kArrow + accountNames_(after.accountIds));
  }
  if (before.viewTxs != after.viewTxs) lines.push_back(scopeChange("viewTxs", before.viewTxs, after.viewTxs));
  // Each bool right pairs its label with a pointer to the field. A right added to PermissionGroup
  // needs an entry in one of the two tables, or its change is stored without a line in the
  // history. Only the new value is written, since the old one is its opposite.
  const std::pair<const char*, bool PermissionGroup::*> flags[] = {
      {"viewBalance", &PermissionGroup::viewBalance},       {"addExpense", &PermissionGroup::addExpense},
      {"addIncome", &PermissionGroup::addIncome},           {"addTransfer", &PermissionGroup::addTransfer},
      {"approveExpense", &PermissionGroup::approveExpense}, {"approveIncome", &PermissionGroup::approveIncome},
      {"approveTransfer", &PermissionGroup::approveTransfer}, {"addAdvance", &PermissionGroup::addAdvance},
      {"addReimburse", &PermissionGroup::addReimburse},     {"addCollect", &PermissionGroup::addCollect},
      {"addPayment", &PermissionGroup::addPayment},
  };
  for (const auto& [field, flag] : flags) {
    if (before.*flag != after.*flag) lines.push_back(std::string(field) + ":" + onOff(after.*flag));
  }
  if (before.editTxs != after.editTxs) lines.push_back(scopeChange("editTxs", before.editTxs, after.editTxs));
  if (before.deleteTxs != after.deleteTxs) lines.push_back(scopeChange("deleteTxs", before.deleteTxs, after.deleteTxs));
  // Kept apart from the first table so that these lines follow the edit and delete scopes.
  const std::pair<const char*, bool PermissionGroup::*> roles[] = {
      {"isApprover", &PermissionGroup::isApprover},
      {"isCashier", &PermissionGroup::isCashier},
      {"isDunning", &PermissionGroup::isDunning},
      {"manageLedger", &PermissionGroup::manageLedger},
  };
  for (const auto& [field, flag] : roles) {
    if (before.*flag != after.*flag) lines.push_back(std::string(field) + ":" + onOff(after.*flag));
  }
  if (lines.empty()) return std::nullopt;
  std::string text = lines.front();
  for (std::size_t i = 1; i < lines.size(); ++i) text += "\n" + lines[i];
  return text;
}

// Starts the write without waiting for it; trackWrite lets a flush find it. persistLedger takes no
// book and writes the one that is current when it runs, so edits that may concern another book
// call persistBook instead.
void AppState::persistLedgerSoon_() {
  trackWrite(startTask_([this](LifeWatch) { return persistLedger(); }));
}

// The access material goes out when this device pushes the book's catalog, at
// once: a device just invited or a right just taken should not wait for a tick.
void AppState::pushPerm_(const std::string& bookId) {
  if (bookId.empty() || !(isOwnerOf_(bookId) || managesBook(bookId))) return;
  // The push is started only when enqueue reports true for the key.
  if (sync_->enqueue(bookId, {"acl"})) sync_->pushCloud(bookId);
}

// Every check comes before the first change, so false means nothing was touched. Without a
// deviceCode the member's devices stay as they are; with one, the card's device becomes the only
// one in the list.
bool AppState::updateMember(const std::string& memberId, const std::string& alias, const std::string& note,
                            bool clearNote, const std::vector<std::string>& groupIds,
                            const std::optional<std::string>& deviceCode) {
  if (!managesBook(currentBookId) || isSelfMember_(memberId)) return false;
  // The member's own id is passed as the exception, so keeping the present alias is not held
  // against it.
  if (aliasIssue(alias, memberId)) return false;
  std::vector<Person> people = membersOf(currentBookId);
  std::optional<DeviceCard> card;
  if (deviceCode) {
    card = parseDeviceCard(*deviceCode);
    // Refuses a code that cannot be parsed, and the code of this very device.
    if (!card || card->deviceId == device.deviceId) return false;
    // Within a book a device may belong to one member only. The edited member is skipped, so
    // sending its own card again is accepted.
    const bool heldElsewhere = std::any_of(people.begin(), people.end(), [&](const Person& p) {
      return p.id != memberId && (p.id == card->deviceId || p.hasCard(*card));
    });
    if (heldElsewhere) return false;
  }
  // A copy taken before the loop below rewrites the list, so its permGroupIds still hold the old
  // groups for the change record.
  const auto edited = lastWhere(people, [&](const Person& p) { return p.id == memberId; });
  if (!edited || edited->role == MemberRole::owner) return false;

  PersonChanges changes;
  changes.alias = alias;
  changes.note = note;
  changes.clearNote = clearNote;
  changes.permGroupIds = groupIds;
  if (card) {
    const std::string text = card->payload();
    changes.replaceDevices = true;
    changes.devices = std::vector<MemberDevice>{MemberDevice{card->deviceId, text, 0}};
  }
  for (Person& member : people) {
    if (member.id == memberId && member.role != MemberRole::owner) member = member.copyWith(changes);
  }
  setMembers(currentBookId, people);
  // References to the member id are not moved to the card's device id here: the
  // member keeps its id, and every "same person" test accepts either.

  const std::vector<std::string>& before = edited->permGroupIds;
  // Order does not count: going from {a, b} to {b, a} is no change. Alias, note and device edits
  // are saved without a record.
  const bool groupsChanged = before.size() != groupIds.size() ||
                             std::any_of(groupIds.begin(), groupIds.end(), [&](const auto& id) { return !contains(before, id); });
  if (groupsChanged) {
    const std::string text = "groups:" + groupNames_(before) + kArrow + groupNames_(groupIds);
    keepOps(currentBookId, {memberOp_("edit", memberId, text)});
  }
  // The new list is already in place here, so listeners, the write and the push all work from the
  // edited member.
  notifyListeners();
  persistLedgerSoon_();
  pushPerm_(currentBookId);
  return true;
}

// An entry may name its member by the member id or by the id of a bound device, so both are
// searched. An unknown member gives false, which leaves it to deleteMember's own lookup to answer
// "missing".
bool AppState::memberHasEntries(const std::string& memberId) const {
  const auto people = membersOf(currentBookId);
  const auto member = lastWhere(people, [&](const Person& p) { return p.id == memberId; });
  if (!member) return false;
  std::vector<std::string> ids{memberId};
  for (const MemberDevice& each : member->boundDevices()) {
    // An empty id in the list would match entries that carry no member at all.
    if (!each.id.empty()) ids.push_back(each.id);
  }
  return std::any_of(transactions.begin(), transactions.end(),
                     [&](const Tx& tx) { return tx.bookId == currentBookId && contains(ids, tx.memberId); });
}

// Gives nullopt on success, otherwise the reason for the refusal: one of the words below or what
// the server answered. The id is taken by value because the task outlives the call when it waits
// for the server.
QCoro::Task<std::optional<std::string>> AppState::deleteMember(std::string memberId) {
  // Copied, since the current book may change while the server is asked.
  const std::string bookId = currentBookId;
  if (!managesBook(bookId)) co_return std::string("forbidden");
  if (memberHasEntries(memberId)) co_return std::string("entries");
  // Only pending and returned documents block the removal, whether the member applied for them or
  // stands in one of their steps.
  const bool inUse = std::any_of(bookDocs_.begin(), bookDocs_.end(), [&](const BookDoc& doc) {
    if (doc.bookId != bookId) return false;
    if (doc.status != BookDocStatus::pending && doc.status != BookDocStatus::returned) return false;
    return doc.applicantId == memberId || std::any_of(doc.steps.begin(), doc.steps.end(), [&](const DocStep& step) {
             return contains(step.memberIds, memberId);
           });
  });
  if (inUse) co_return std::string("doc_in_use");
  const auto member = lastWhere(membersOf(bookId), [&](const Person& p) { return p.id == memberId; });
  if (!member) co_return std::string("missing");
  if (member->role == MemberRole::owner || isSelfMember_(memberId)) co_return std::string("invalid");
  // A book that is not found is treated like one on the server, as in isCloudBook_.
  const Book* row = bookById(bookId);
  if (!row || row->mode != BookMode::local) {
    // The server drops the member's devices first, so none of them reads the
    // book again; while one refuses, the member stays (those dropped stay dropped).
    const LifeWatch alive = lifetime_.watch();
    // A copy, because the row pointer may no longer be valid after the first wait.
    const Book book = row ? *row : Book{};
    for (const MemberDevice& each : member->boundDevices()) {
      // This device and ids that do not have the shape of a device id are not sent to the server.
      if (!looksLikeDeviceId(each.id) || each.id == device.deviceId) continue;
      const CloudWord refused = co_await cloud_->removeDevice(book, each.id);
      alive.check();
      if (refused) co_return refused;
    }
  }
  // Read again: the member list may have changed while the server was asked.
  std::vector<Person> people = membersOf(bookId);
  std::erase_if(people, [&](const Person& p) { return p.id == memberId; });
  setMembers(bookId, people);
  const bool hasAlias = member->alias && !member->alias->empty();
  // The member is already out of the list, so its label comes from the copy taken before: the
  // alias, or the name when there is none.
  keepOps(bookId, {memberOp_("remove", memberId, hasAlias ? *member->alias : member->name)});
  notifyListeners();
  persistLedgerSoon_();
  co_return std::nullopt;
}

// The new group takes its rights from the template but gets its own name, id and book, so the
// template stays untouched. A blank name or a missing right gives nullopt.
std::optional<PermissionGroup> AppState::addPermGroup(const PermissionGroup& templateGroup, const std::string& name) {
  if (!managesBook(currentBookId)) return std::nullopt;
  const std::string clean = cleanName(name);
  if (clean.empty()) return std::nullopt;
  PermissionGroup group = templateGroup.copyWith({.name = clean});
  group.id = nextId("pg");
  group.bookId = currentBookId;
  group.at = 0;
  // Compared with a blank group, the record lists every right that differs from the defaults.
  PermissionGroup empty;
  empty.bookId = group.bookId;
  keepOps(currentBookId, {memberOp_("add", group.id, permDiff(empty, group).value_or(""))});
  permGroups_.push_back(group);
  notifyListeners();
  persistLedgerSoon_();
  return group;
}

void AppState::updatePermGroup(const PermissionGroup& group) {
  const auto stored = lastWhere(permGroups_, [&](const PermissionGroup& g) { return g.id == group.id; });
  // A group stays in the book it belongs to: an edit cannot carry it into another.
  const std::string bookId = stored ? stored->bookId : group.bookId;
  if (!managesBook(bookId)) return;
  const std::string clean = cleanName(group.name);
  if (clean.empty()) return;
  PermissionGroup next = group.copyWith({.name = clean});
  next.bookId = bookId;
  PermissionGroup before;
  before.bookId = bookId;
  // An edit that changes none of the compared fields leaves no record, though the group is still
  // stored, written and pushed.
  if (const auto diff = permDiff(stored.value_or(before), next)) {
    keepOps(bookId, {memberOp_("edit", group.id, *diff)});
  }
  for (PermissionGroup& each : permGroups_) {
    if (each.id == group.id) each = next;
  }
  markIdsStale();
  notifyListeners();
  // persistBook copies the book's configuration at the call, so it has to come after the
  // replacement above. It gets the group's own book, which need not be the current one.
  trackWrite(persistBook(bookId));
  pushPerm_(bookId);
}

void AppState::deletePermGroup(const std::string& groupId) {
  if (!managesBook(currentBookId)) return;
  const auto found = groupById(groupId);
  // The right is checked again in the group's own book, since groupById searches the groups of all
  // books.
  if (found && !managesBook(found->bookId)) return;
  if (found) keepOps(found->bookId, {memberOp_("delete", groupId, "name:" + oneLine(found->name))});
  std::erase_if(permGroups_, [&](const PermissionGroup& g) { return g.id == groupId; });
  markIdsStale();
  const std::string bookId = found ? found->bookId : currentBookId;
  std::vector<Person> people = membersOf(bookId);
  // Members must not keep the id of a group that is gone: {g1, g2} becomes {g2} when g1 is
  // deleted.
  for (Person& member : people) std::erase(member.permGroupIds, groupId);
  setMembers(bookId, people);
  notifyListeners();
  trackWrite(persistBook(bookId));
  pushPerm_(bookId);
}

}  // namespace voma
