// Managers editing a book's members and permission groups. Every accepted edit
// leaves a change record in the book's history, is persisted and queues the
// book's access for the next push; a refused one changes nothing.
#include <algorithm>

#include "domain/common/last_where.h"
#include "domain/names/book_name.h"
#include "domain/pairing/device_code.h"
#include "domain/common/white_space.h"
#include "state/cloud_sync.h"
#include "state/members/book_members.h"
#include "state/sync_coordination.h"
#include "domain/records/account_title.h"

namespace voma {
namespace {

// Stands between the old and the new value in the texts of change records.
const char* const kArrow = "\u2192";

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Same ids, whatever their order.
bool sameIdList(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // For lists without repeats, equal length and containment one way are enough to prove the same
  // set.
  return a.size() == b.size() && std::all_of(a.begin(), a.end(), [&](const std::string& id) { return contains(b, id); });
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += ", ";
    text += part;
  }
  return text;
}

const char* onOff(bool on) { return on ? "on" : "off"; }

std::string scopeChange(const char* field, TxScope before, TxScope after) {
  return std::string(field) + ":" + std::string(txScopeName(before)) + kArrow + std::string(txScopeName(after));
}

// Trims before clamping, so outer blanks do not use up the permitted length. A name of blanks
// alone comes out empty, which both group editors refuse.
std::string cleanName(const std::string& name) { return clampAccountName(trimWhiteSpace(name)); }

}  // namespace

// Tells whether a member of the open book is the user of this device, either because the member id
// is the device id or because the device is bound to that member. updateMember and deleteMember
// use it to keep managers from editing or removing themselves.
bool BookMembers::isSelfMember_(const std::string& memberId) const {
  const auto people = membersOf(openBookId_());
  return std::any_of(people.begin(), people.end(), [&](const Person& p) {
    return p.id == memberId && (p.id == device_().deviceId || p.ownsDevice(device_().deviceId));
  });
}

void BookMembers::keepMemberRecord_(const std::string& bookId, const std::string& action,
                                    const std::string& subjectId, const std::string& text) {
  core_.keepRecord(bookId, action, "member", {.subjectId = subjectId, .text = text});
}

std::string BookMembers::groupNames_(const std::vector<std::string>& groupIds) const {
  std::vector<std::string> names;
  for (const std::string& id : groupIds) {
    // Ids without a stored group are skipped, so a record names only the groups that can still be
    // found.
    if (const auto group = groupById(id)) names.push_back(singleLine(group->name));
  }
  return joined(names);
}

// Titles without currency; accounts the current member may not see stay unnamed.
std::string BookMembers::accountNames_(const std::vector<std::string>& accountIds) const {
  std::vector<std::string> names;
  for (const std::string& id : accountIds) {
    if (id.empty() || !canSeeAccount(id)) continue;
    const std::vector<Account>& accounts = core_.rows().accounts;
    const auto account = std::find_if(accounts.begin(), accounts.end(), [&](const Account& a) { return a.id == id; });
    if (account == accounts.end()) continue;
    names.push_back(singleLine(accountTitle(*account, core_.rows().merchants, false)));
  }
  return joined(names);
}

// Describes the difference of two groups as one line per changed field, in a fixed order, or
// returns nothing when no compared field differs. Renaming "A" to "B" and switching viewBalance on
// gives "name:A→B", then "viewBalance:on" on the next line.
std::optional<std::string> BookMembers::permDiff(const PermissionGroup& before, const PermissionGroup& after) const {
  std::vector<std::string> lines;
  // A group that had no name before gets the new name alone, without an arrow; this is the form
  // addPermGroup produces. A change to an empty name writes no line.
  if (before.name != after.name && !after.name.empty()) {
    lines.push_back(before.name.empty() ? "name:" + singleLine(after.name)
                                        : "name:" + singleLine(before.name) + kArrow + singleLine(after.name));
  }
  if (before.note != after.note) lines.push_back("note:" + singleLine(before.note) + kArrow + singleLine(after.note));
  if (before.allAccounts != after.allAccounts) lines.push_back(std::string("allAccounts:") + onOff(after.allAccounts));
  // A mere reordering of accounts is no change. The names leave out accounts the current member
  // may not see, so the line can name fewer accounts than were really changed.
  if (!sameIdList(before.accountIds, after.accountIds)) {
    lines.push_back("accounts:" + accountNames_(before.accountIds) + kArrow + accountNames_(after.accountIds));
  }
  if (before.viewTxs != after.viewTxs) lines.push_back(scopeChange("viewTxs", before.viewTxs, after.viewTxs));
  // Each row pairs the field name written to the record with the member it reads. A new on/off
  // right needs a row here or in the second table, or changing it leaves no trace in the history.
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
  // Kept apart from the first table so that the editTxs and deleteTxs lines come between the two;
  // merging them would change the line order of the records.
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

// The access material goes out when this device pushes the book's catalog, at
// once: a device just invited or a right just taken should not wait for a tick.
void BookMembers::pushPerm(const std::string& bookId) {
  // Callers need not check first: an empty id, or a book this user neither owns nor manages, is
  // passed over without an error.
  if (bookId.empty() || !(isOwnerOf(bookId) || managesBook(bookId))) return;
  // The push starts only when the queue accepts the entry.
  if (core_.sync().enqueue(bookId, {"acl"})) core_.sync().pushCloud(bookId);
}

// Edits a member of the open book who is neither an owner nor the user of this device. All checks
// come before the first write, so false means that nothing was changed. True does not imply a
// history record: one is kept only when the groups differ.
bool BookMembers::updateMember(const std::string& memberId, const std::string& alias, const std::string& note,
                               bool clearNote, const std::vector<std::string>& groupIds,
                               const std::optional<std::string>& deviceCode) {
  if (!managesBook(openBookId_()) || isSelfMember_(memberId)) return false;
  // The member's own id goes along so that an unchanged alias does not clash with itself.
  if (aliasIssue(alias, memberId)) return false;
  std::vector<Person> people = membersOf(openBookId_());
  std::optional<DeviceCard> card;
  // Without a device code the bound devices stay as they are. With one, the card must be readable
  // and must not be that of this device.
  if (deviceCode) {
    card = parseDeviceCard(*deviceCode);
    if (!card || card->deviceId == device_().deviceId) return false;
    // Another member can hold the device in two ways: as its own member id, or as one of its
    // cards. Either refuses the edit, so that one device does not end up with two members.
    const bool heldElsewhere = std::any_of(people.begin(), people.end(), [&](const Person& p) {
      return p.id != memberId && (p.id == card->deviceId || p.hasCard(*card));
    });
    if (heldElsewhere) return false;
  }
  // The result is a copy, so it still holds the old group ids after the list is changed below; the
  // comparison for the history record relies on that.
  const auto edited = lastWhere(people, [&](const Person& p) { return p.id == memberId; });
  if (!edited || edited->role == MemberRole::owner) return false;

  PersonChanges changes;
  changes.alias = alias;
  changes.note = note;
  changes.clearNote = clearNote;
  changes.permGroupIds = groupIds;
  if (card) {
    const std::string text = card->payload();
    // The new card takes the place of all earlier devices instead of joining them, and its invite
    // expiry is 0.
    changes.replaceDevices = true;
    changes.devices = std::vector<MemberDevice>{MemberDevice{card->deviceId, text, 0}};
  }
  for (Person& member : people) {
    if (member.id == memberId && member.role != MemberRole::owner) member = member.copyWith(changes);
  }
  setMembers(openBookId_(), people);
  // References to the member id are not moved to the card's device id here: the
  // member keeps its id, and every "same person" test accepts either.

  const std::vector<std::string>& before = edited->permGroupIds;
  // Order does not count: going from {a, b} to {b, a} keeps no record. Going from {a} to {b} has
  // the same length, but b was not there before, so a record is kept.
  const bool groupsChanged = before.size() != groupIds.size() ||
                             std::any_of(groupIds.begin(), groupIds.end(), [&](const auto& id) { return !contains(before, id); });
  if (groupsChanged) {
    const std::string text = "groups:" + groupNames_(before) + kArrow + groupNames_(groupIds);
    keepMemberRecord_(openBookId_(), "edit", memberId, text);
  }
  core_.notifyListeners();
  core_.persistLedgerSoon();
  pushPerm(openBookId_());
  return true;
}

bool BookMembers::memberHasEntries(const std::string& memberId) const {
  const auto people = membersOf(openBookId_());
  const auto member = lastWhere(people, [&](const Person& p) { return p.id == memberId; });
  if (!member) return false;
  // Entries may carry the member id or the id of one of the member's devices, so all of them are
  // looked for. Checking the member id alone would miss entries made under a bound device.
  std::vector<std::string> ids{memberId};
  for (const MemberDevice& each : member->boundDevices()) {
    if (!each.id.empty()) ids.push_back(each.id);
  }
  return std::any_of(core_.rows().transactions.begin(), core_.rows().transactions.end(),
                     [&](const Tx& tx) { return tx.bookId == openBookId_() && contains(ids, tx.memberId); });
}

// Returns nothing on success, otherwise a word for the refusal. The local checks run before the
// server is asked, so a refusal by them leaves the server untouched. The id is taken by value
// because the caller's string may be gone when the coroutine resumes.
QCoro::Task<std::optional<std::string>> BookMembers::deleteMember(std::string memberId) {
  const std::string bookId = openBookId_();
  if (!managesBook(bookId)) co_return std::string("forbidden");
  if (memberHasEntries(memberId)) co_return std::string("entries");
  // Only pending and returned documents hold a member back, whether as applicant or as someone
  // named in a step. Documents in another status do not block the removal.
  const bool inUse = std::any_of(core_.rows().docs.begin(), core_.rows().docs.end(), [&](const BookDoc& doc) {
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
  const Book* row = core_.bookById(bookId);
  // Only a local book skips the server. The book is copied before the loop, because the row behind
  // the pointer may move or vanish while a request is awaited.
  if (!row || row->mode != BookMode::local) {
    // The server drops the member's devices first, so none of them reads the
    // book again; while one refuses, the member stays (those dropped stay dropped).
    const LifeWatch alive = lifetime_.watch();
    const Book book = row ? *row : Book{};
    for (const MemberDevice& each : member->boundDevices()) {
      // This device is not dropped from here, and ids that do not look like device ids are not
      // sent to the server.
      if (!looksLikeDeviceId(each.id) || each.id == device_().deviceId) continue;
      const CloudWord refused = co_await core_.cloud().removeDevice(book, each.id);
      // Must follow the await directly, before any member of this object is touched again.
      alive.check();
      if (refused) co_return refused;
    }
  }
  // Read again: the member list may have changed while the server was asked.
  std::vector<Person> people = membersOf(bookId);
  std::erase_if(people, [&](const Person& p) { return p.id == memberId; });
  setMembers(bookId, people);
  // The record takes its name from the copy made before the server was asked, since the list no
  // longer holds the member: the alias if there is one, otherwise the name.
  const bool hasAlias = member->alias && !member->alias->empty();
  keepMemberRecord_(bookId, "remove", memberId, hasAlias ? *member->alias : member->name);
  core_.notifyListeners();
  core_.persistLedgerSoon();
  co_return std::nullopt;
}

// Makes a new group in the open book from a template. Only the name is replaced through copyWith;
// id, book and time are then set anew, so that nothing of the template's identity carries over.
// Returns nothing when the user does not manage the book or the name is blank.
std::optional<PermissionGroup> BookMembers::addPermGroup(const PermissionGroup& templateGroup,
                                                         const std::string& name) {
  if (!managesBook(openBookId_())) return std::nullopt;
  const std::string clean = cleanName(name);
  if (clean.empty()) return std::nullopt;
  PermissionGroup group = templateGroup.copyWith({.name = clean});
  group.id = core_.nextId("pg");
  group.bookId = openBookId_();
  group.at = 0;
  // Comparing with a blank group of the same book makes the "add" record list whatever the new
  // group sets differently from the defaults.
  PermissionGroup empty;
  empty.bookId = group.bookId;
  keepMemberRecord_(openBookId_(), "add", group.id, permDiff(empty, group).value_or(""));
  core_.rows().groups.push_back(group);
  core_.notifyListeners();
  core_.persistLedgerSoon();
  return group;
}

bool BookMembers::updatePermGroup(const PermissionGroup& group) {
  const auto stored = lastWhere(core_.rows().groups, [&](const PermissionGroup& g) { return g.id == group.id; });
  // A group stays in the book it belongs to: an edit cannot carry it into another.
  const std::string bookId = stored ? stored->bookId : group.bookId;
  // The right is checked for the book the stored group belongs to, not for the one named by the
  // caller; otherwise a manager of one book could edit a group of another.
  if (!managesBook(bookId)) return false;
  const std::string clean = cleanName(group.name);
  if (clean.empty()) return false;
  PermissionGroup next = group.copyWith({.name = clean});
  next.bookId = bookId;
  PermissionGroup before;
  before.bookId = bookId;
  // Saving a group without any difference keeps no record.
  if (const auto diff = permDiff(stored.value_or(before), next)) {
    keepMemberRecord_(bookId, "edit", group.id, *diff);
  }
  for (PermissionGroup& each : core_.rows().groups) {
    if (each.id == group.id) each = next;
  }
  core_.markIdsStale();
  core_.notifyListeners();
  // The group's own book is written and pushed, which need not be the open one.
  core_.trackWrite(core_.persistBook(bookId, {}));
  pushPerm(bookId);
  return stored.has_value();
}

bool BookMembers::deletePermGroup(const std::string& groupId) {
  if (!managesBook(openBookId_())) return false;
  const auto found = groupById(groupId);
  // Managing the open book is not enough when the group belongs to another book; that one must be
  // managed too.
  if (found && !managesBook(found->bookId)) return false;
  if (found) keepMemberRecord_(found->bookId, "delete", groupId, "name:" + singleLine(found->name));
  std::erase_if(core_.rows().groups, [&](const PermissionGroup& g) { return g.id == groupId; });
  core_.markIdsStale();
  const std::string bookId = found ? found->bookId : openBookId_();
  std::vector<Person> people = membersOf(bookId);
  // The id is also taken from every member of the book, so that no one keeps pointing at a deleted
  // group. The members are stored before the book is persisted and pushed, so both carry the
  // cleaned lists.
  for (Person& member : people) std::erase(member.permGroupIds, groupId);
  setMembers(bookId, people);
  core_.notifyListeners();
  core_.trackWrite(core_.persistBook(bookId, {}));
  pushPerm(bookId);
  return found.has_value();
}

}  // namespace voma
