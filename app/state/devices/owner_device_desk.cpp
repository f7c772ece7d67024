/*
 * Adds and takes away the further devices of a book, for the owner and for members. A change is
 * first checked against the state in memory, then sent to the server where the book has one, and
 * the member lists and owner records are changed only once the server has agreed. The owner's
 * device can stand in two places, as an owner record and among the owner member's bound devices,
 * so adding and revoking deal with both. Each change also leaves a change record and is saved.
 */
#include "state/devices/owner_device_desk.h"

#include <algorithm>

#include "domain/common/last_where.h"
#include "domain/common/white_space.h"
#include "domain/pairing/member_device.h"
#include "domain/pairing/owner_device_rules.h"
#include "state/members/enroll_plan.h"
#include "state/devices/device_host.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/members/book_members.h"
#include "state/members/member_invites.h"
#include "state/catalog/book_catalog.h"

namespace voma {
namespace {

CloudWord word(const char* text) { return std::string(text); }

}  // namespace

namespace {

// Compares the lists as sets: {a, b, a} equals {b, a}. The arguments are copies, so sorting leaves
// the callers' order alone.
bool sameIds(std::vector<std::string> a, std::vector<std::string> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  b.erase(std::unique(b.begin(), b.end()), b.end());
  return a == b;
}

}  // namespace

QCoro::Task<CloudWord> OwnerDeviceDesk::addExtraDevice(ExtraDevice request) {
  const LifeWatch alive = lifetime_.watch();
  // A requested book that is not in the catalog falls back to the current one instead of failing.
  const std::string bookId =
      request.bookId && core_.bookById(*request.bookId) ? *request.bookId : core_.rows().currentBookId;
  const Book* book = core_.bookById(bookId);
  if (!book || book->mode == BookMode::local) co_return word("local");
  const std::string& memberId = request.memberId;
  const bool manages = members_.managesBook(bookId);
  if (!manages && !isSelfMember(memberId, bookId)) co_return word("forbidden");
  const std::optional<Person> member =
      lastWhere(members_.membersOf(bookId), [&](const Person& p) { return p.id == memberId; });
  if (!member) co_return word("invalid");
  const std::vector<std::string> groups = request.permGroupIds.value_or(member->permGroupIds);
  // Someone who does not manage the book may name their own groups again, in whatever order, but
  // may not change them through a new device.
  if (request.permGroupIds && !manages && !sameIds(groups, member->permGroupIds)) co_return word("forbidden");
  if (!request.asOwner && members_.selectedGroups(bookId, groups).empty()) co_return word("role_required");
  if (book->cloudInitializing) co_return word("need_sync");
  if (member->role == MemberRole::owner && !request.asOwner) co_return word("invalid");
  const std::optional<DeviceCard> card = parseDeviceCard(request.cardText);
  if (!card) co_return word("invalid");
  if (request.asOwner && !members_.isOwnerOf(bookId)) co_return word("forbidden");
  MemberInvites& invites = host_.memberInvites();
  if (invites.joinedOwnerDevice(bookId, card->deviceId)) co_return word("duplicate");
  // One slot must still be free: the request is refused once the slots in use reach
  // kOwnerDeviceSlots.
  if (request.asOwner && ownerDeviceSlots(bookId) > kOwnerDeviceSlots - 1) co_return word("full");
  if (request.asOwner && cardMemberHasEntries(bookId, memberId, *card)) co_return word("has_entries");

  // A working copy. The book's own list stays as it is until setMembers below, so a refused
  // enrolment leaves no half-released card behind.
  std::vector<Person> people =
      request.asOwner ? releaseCardForOwner(bookId, *card, memberId) : members_.membersOf(bookId);
  const std::optional<Person> target = lastWhere(people, [&](const Person& p) { return p.id == memberId; });
  if (!target) co_return word("invalid");
  for (const Person& holder : people) {
    if (!holder.hasCard(*card)) continue;
    // For a member's device, whoever holds the card already makes it a duplicate, the member
    // included. For an owner's device, the target member and members with the owner role may hold
    // it; another holder still refuses it.
    if ((holder.id != memberId && holder.role != MemberRole::owner) || !request.asOwner) co_return word("duplicate");
  }
  const MemberDeviceChange attached = attachMemberDevice(*card, target->deviceCode, target->devices, target->id);
  // The owner member already holds this card. The enrolment is sent all the same and the owner
  // record refreshed, but the member list is left as it is.
  const bool ownerHeld = request.asOwner && attached.error == "duplicate";
  if (attached.error && !ownerHeld) co_return attached.error;

  EnrollChoice choice;
  choice.ownerDevice = request.asOwner;
  choice.bookId = bookId;
  choice.card = *card;
  choice.memberId = memberId;
  // An owner's device gets each visible account, with no caps or groups set. Other devices get
  // only what the chosen groups allow.
  if (request.asOwner) {
    for (const Account& account : members_.visibleAccountsOf(bookId)) choice.accountIds.push_back(account.id);
  } else {
    choice.accountIds = members_.accountsForGroups(groups, bookId);
    choice.accountCap = members_.accountCapForGroups(groups, bookId);
    choice.bookCap = members_.bookCapForGroups(groups, bookId);
    choice.groupIds = groups;
  }
  const CloudWord failed = co_await invites.sendEnrollment(invites.enrollPlan(choice));
  alive.check();
  if (failed) co_return failed;

  // One expiry goes into both the member's device and the owner record, so the two agree about the
  // invitation.
  const std::int64_t expiry = invites.inviteExpiry(bookId, card->deviceId);
  if (!ownerHeld) {
    for (Person& each : people) {
      if (each.id != memberId) continue;
      std::vector<MemberDevice> devices = attached.devices;
      for (MemberDevice& device : devices) {
        if (device.id == card->deviceId) device.inviteExpiresAt = expiry;
      }
      PersonChanges changes;
      changes.replaceDevices = true;
      changes.devices = std::move(devices);
      // The member takes on the groups chosen for the new device; adding an owner's device leaves
      // the groups alone.
      if (!request.asOwner) changes.permGroupIds = groups;
      each = each.copyWith(changes);
    }
    members_.setMembers(bookId, people);
  }
  OpFields fields;
  fields.text = card->shortCode();
  host_.keepOps(bookId, {host_.op("add", "member", fields)});
  if (request.asOwner) addOwnerDevice(bookId, request.cardText, expiry, request.ownerName);
  core_.notifyListeners();
  // Queued before the save and pushed after it, so the push is not asked for until the book is
  // written.
  core_.sync().enqueue(bookId, {"acl"});
  co_await core_.persistBook(bookId, {});
  alive.check();
  core_.sync().pushCloudSoon(bookId);
  co_return std::nullopt;
}

bool OwnerDeviceDesk::cloudBook_(const std::string& bookId) const {
  const Book* book = core_.bookById(bookId);
  return book && book->mode != BookMode::local;
}

// Works as an insert or an update. The record is built afresh, and an update carries over only the
// old id and, when no name was given, the old name.
std::optional<OwnerDevice> OwnerDeviceDesk::addOwnerDevice(const std::string& bookId, const std::string& cardText,
                                                           std::int64_t inviteExpiresAt, const std::string& name) {
  if (!cloudBook_(bookId)) return std::nullopt;
  const std::optional<DeviceCard> card = parseDeviceCard(cardText);
  if (!card || card->deviceId == core_.thisDevice().deviceId) return std::nullopt;
  const std::string code = card->shortCode();
  const std::string trimmed(trimWhiteSpace(name));
  std::vector<OwnerDevice>& records = core_.rows().ownerDevices;
  // Searched from the back, so the latest record wins. A device matches by cloud id, by short
  // code, or by a code field that holds the whole card text. Dropped records are passed over, so a
  // device added again after its removal gets a new record and the old one remains.
  const auto existing = std::find_if(records.rbegin(), records.rend(), [&](const OwnerDevice& each) {
    return each.bookId == bookId && !each.dropped &&
           (each.cloudId == card->deviceId || each.deviceCode == code || each.deviceCode == cardText);
  });
  OwnerDevice record;
  record.id = existing == records.rend() ? core_.nextId("od") : existing->id;
  record.bookId = bookId;
  record.deviceCode = code;
  record.kind = OwnerDeviceKind::phone;
  record.cloudId = card->deviceId;
  // A name of blanks counts as none: typing "  " for a record named "Laptop" keeps "Laptop", while
  // a new record stays unnamed.
  record.name = trimmed.empty() && existing != records.rend() ? existing->name : trimmed;
  record.inviteExpiresAt = inviteExpiresAt;
  if (existing == records.rend()) {
    records.push_back(record);
  } else {
    *existing = record;
  }
  core_.notifyListeners();
  core_.trackWrite(core_.persistBook(bookId, {}));
  return record;
}

// Works out the short code of each id and compares it with the given one; when several ids share a
// code, the last in the list is taken.
std::optional<std::string> OwnerDeviceDesk::cloudIdByCode_(const std::vector<std::string>& ids,
                                                           const std::string& code) const {
  const auto found = std::find_if(ids.rbegin(), ids.rend(), [&](const std::string& id) { return deviceShortCode(id) == code; });
  if (found == ids.rend()) return std::nullopt;
  return *found;
}

// The save is tracked but not awaited, so the caller can finish at once. Callers change the
// records first, so that the save covers the change.
void OwnerDeviceDesk::noteRemoval_(const std::string& bookId, const std::string& text) {
  OpFields fields;
  fields.text = text;
  host_.keepOps(bookId, {host_.op("delete", "member", fields)});
  core_.notifyListeners();
  core_.trackWrite(core_.persistBook(bookId, {}));
}

// Revoking a record that is already dropped succeeds without asking the server, so a repeated call
// does no harm. The record is looked up by id and worked on as a copy, which is put back only at
// the end.
QCoro::Task<CloudWord> OwnerDeviceDesk::revokeOwnerDevice(std::string recordId) {
  const LifeWatch alive = lifetime_.watch();
  const std::optional<OwnerDevice> found =
      lastWhere(core_.rows().ownerDevices, [&](const OwnerDevice& each) { return each.id == recordId; });
  if (!found) co_return word("missing");
  if (found->dropped) co_return std::nullopt;
  OwnerDevice record = *found;
  const std::string bookId = record.bookId;
  if (!members_.isOwnerOf(bookId)) co_return word("forbidden");
  const bool cloud = cloudBook_(bookId);
  const Book* row = core_.bookById(bookId);
  // A copy, because the pointer into the catalog may not hold across the waits below.
  const Book book = row ? *row : Book{};
  std::string cloudId = record.cloudId;
  // A record without a cloud id is looked up by its short code. If the list cannot be had, the
  // record stays as it was; if the list has no such code, the id stays empty and only the local
  // record is dropped.
  if (cloudId.empty() && cloud) {
    const std::optional<std::vector<std::string>> ids = co_await core_.cloud().deviceIds(book);
    alive.check();
    if (!ids) co_return word("connect");
    cloudId = cloudIdByCode_(*ids, record.deviceCode).value_or("");
  }
  if (cloudId.empty()) {
    record.dropped = true;
    replaceOwnerDevice(record);
    noteRemoval_(bookId, record.name);
    co_return std::nullopt;
  }
  if (cloud) {
    if (cloudId == core_.thisDevice().deviceId) co_return word("missing");
    const CloudWord refused = co_await core_.cloud().removeDevice(book, cloudId);
    alive.check();
    if (refused) co_return refused;
  }
  // The id may just have been found by code. Storing it lets ownerDeviceOf find the revoked record
  // by cloud id later.
  record.cloudId = cloudId;
  record.revoked = true;
  record.dropped = true;
  replaceOwnerDevice(record);
  detachCloudDevice(cloudId, bookId);
  noteRemoval_(bookId, record.name);
  members_.pushPerm(bookId);
  co_return std::nullopt;
}

QCoro::Task<CloudWord> OwnerDeviceDesk::removeMemberDevice(std::string deviceId, std::string memberId,
                                                           std::string code) {
  const LifeWatch alive = lifetime_.watch();
  const std::string bookId = core_.rows().currentBookId;
  if (deviceId.empty() && code.empty()) co_return word("invalid");
  if (!members_.managesBook(bookId) && !isSelfMember(memberId, bookId)) co_return word("forbidden");
  const Book book = host_.book();
  const bool self = !deviceId.empty() && deviceId == core_.thisDevice().deviceId;
  const std::optional<Person> member =
      lastWhere(members_.membersOf(bookId), [&](const Person& p) { return p.id == memberId; });
  std::vector<MemberDevice> remaining;
  bool removes = false;
  if (member) {
    if (member->role == MemberRole::owner && !members_.isOwnerOf(bookId)) co_return word("forbidden");
    // The device whose id stands for the owner in this book cannot be taken away here.
    if (!deviceId.empty() && ownerCloudId(book) == deviceId) co_return word("invalid");
    remaining = detachMemberDevice(member->deviceCode, deviceId, member->devices, member->id, code);
    // A trial run on a copy: with three bound devices, two remaining means a match, and three
    // remaining means that neither id nor code named one of them.
    removes = remaining.size() != member->boundDevices().size();
  }
  if (!removes) {
    // This device is not bound to the member given, so the request becomes leaving the book.
    if (self) co_return co_await catalog_.leaveThisDevice(book, false);
    co_return word("missing");
  }
  // A device known only by its code has no id to send, so it is taken from the member list alone.
  if (looksLikeDeviceId(deviceId) && cloudBook_(bookId)) {
    const CloudWord refused = co_await core_.cloud().removeDevice(book, deviceId);
    alive.check();
    if (refused) co_return refused;
  }
  if (self) {
    co_await catalog_.finishRemoval(bookId, BookFeedbackKind::left);
    alive.check();
    // "left" tells the page that this device is out of the book; it is not a refusal.
    co_return word("left");
  }
  // Read again: the member list may have changed while the server was asked.
  std::vector<Person> people = members_.membersOf(bookId);
  for (Person& each : people) {
    if (each.id != memberId) continue;
    PersonChanges changes;
    changes.replaceDevices = true;
    changes.devices = detachMemberDevice(each.deviceCode, deviceId, each.devices, each.id, code);
    each = each.copyWith(changes);
  }
  members_.setMembers(bookId, people);
  // The alias is preferred when it is not empty. The text comes from the member as read before the
  // server call.
  const std::string text = member->alias && !member->alias->empty() ? *member->alias : member->name;
  core_.keepRecord(bookId, "delete", "member", {.subjectId = memberId, .text = text});
  core_.notifyListeners();
  core_.persistLedgerSoon();
  core_.sync().enqueue(bookId, {"acl"});
  core_.sync().pushCloud(bookId);
  co_return std::nullopt;
}

// The first match counts, dropped and revoked records included, so callers must look at those
// flags themselves.
std::optional<OwnerDevice> OwnerDeviceDesk::ownerDeviceOf(const std::string& bookId, const std::string& cloudId) const {
  if (cloudId.empty()) return std::nullopt;
  const auto& records = core_.rows().ownerDevices;
  const auto found = std::find_if(records.begin(), records.end(),
                                  [&](const OwnerDevice& each) { return each.bookId == bookId && each.cloudId == cloudId; });
  if (found == records.end()) return std::nullopt;
  return *found;
}

// Matches by member id or by a bound device, so a member whose id is not this device's still
// counts as self when this device is bound to it.
bool OwnerDeviceDesk::isSelfMember(const std::string& memberId, const std::string& bookId) const {
  const std::vector<Person> people = members_.membersOf(bookId);
  const auto found = std::find_if(people.begin(), people.end(), [&](const Person& p) { return p.id == memberId; });
  if (found == people.end()) return false;
  const std::string& self = core_.thisDevice().deviceId;
  return found->id == self || found->ownsDevice(self);
}

int OwnerDeviceDesk::ownerDeviceSlots(const std::string& bookId) const {
  const std::vector<Person> people = members_.membersOf(bookId);
  const SelfMatch match = matchSelf(people, members_.selfKeys(bookId));
  const std::optional<Person> self = match.member ? std::optional(*match.member) : std::nullopt;
  // The qualifier is needed: the method of the same name hides the free function here, as it does
  // in releaseCardForOwner.
  return voma::ownerDeviceSlots(members_.ownerDevicesOf(bookId), self, core_.thisDevice().deviceId);
}

std::vector<Person> OwnerDeviceDesk::releaseCardForOwner(const std::string& bookId, const DeviceCard& card,
                                                         const std::string& ownerId) const {
  return voma::releaseCardForOwner(members_.membersOf(bookId), card, ownerId);
}

bool OwnerDeviceDesk::cardMemberHasEntries(const std::string& bookId, const std::string& ownerId,
                                           const DeviceCard& card) const {
  // The test handed over counts only entries of this book, so entries the same member has in other
  // books do not stand in the way.
  return cardHolderHasEntries(members_.membersOf(bookId), ownerId, card, [&](const std::string& memberId) {
    return std::any_of(core_.rows().transactions.begin(), core_.rows().transactions.end(),
                       [&](const Tx& tx) { return tx.bookId == bookId && tx.memberId == memberId; });
  });
}

// A member with the owner role comes first, even on an owner's further device; this device's id is
// used only when no such member carries a device id.
std::optional<std::string> OwnerDeviceDesk::ownerCloudId(const Book& book) const {
  for (const Person& member : members_.membersOf(book.id)) {
    if (member.role == MemberRole::owner && looksLikeDeviceId(member.id)) return member.id;
  }
  if (members_.isOwnerOf(book.id) && looksLikeDeviceId(core_.thisDevice().deviceId)) return core_.thisDevice().deviceId;
  return std::nullopt;
}

// Overwrites in place by id and appends nothing, so a record that vanished during a server call
// does not come back.
void OwnerDeviceDesk::replaceOwnerDevice(const OwnerDevice& record) {
  for (OwnerDevice& each : core_.rows().ownerDevices) {
    if (each.id == record.id) each = record;
  }
}

// An empty id is turned away at the start. Unlike removeMemberDevice, this looks at the whole
// member list, not at one member.
void OwnerDeviceDesk::detachCloudDevice(const std::string& deviceId, const std::string& bookId) {
  if (deviceId.empty()) return;
  std::vector<Person> people = members_.membersOf(bookId);
  for (Person& member : people) {
    if (!member.ownsDevice(deviceId)) continue;
    PersonChanges changes;
    changes.replaceDevices = true;
    changes.devices = detachMemberDevice(member.deviceCode, deviceId, member.devices, member.id);
    member = member.copyWith(changes);
  }
  members_.setMembers(bookId, people);
}

}  // namespace voma
