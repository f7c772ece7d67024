/*
 * Invites devices into a cloud book and enters them in its member list. An invitation is checked,
 * turned into a plan with a fresh auth code and sent to the server, and a successful send yields a
 * join ticket with the same code. Adding the member is a separate step that edits the list,
 * persists it and queues the access push. The two steps share two maps keyed by book and device:
 * the ids minted for cards and the expiry times reported by the server. The invitation should come
 * first, since only then is there an expiry to store with the device.
 */
#include "state/members/member_invites.h"

#include <algorithm>

#include "domain/common/json.h"
#include "domain/common/white_space.h"
#include "domain/pairing/member_device.h"
#include "domain/sync/access_material.h"
#include "domain/sync/member_enrolment.h"
#include "state/devices/device_host.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/members/book_members.h"

namespace voma {
namespace {

// Gives "b1/d9" for device d9 in book b1, so one device invited into two books has separate
// entries.
std::string slotKey(const std::string& bookId, const std::string& deviceId) { return bookId + "/" + deviceId; }

std::optional<std::string> trimmedOrNone(const std::string& text) {
  const std::string clean(trimWhiteSpace(text));
  if (clean.empty()) return std::nullopt;
  return clean;
}

std::optional<Person> lastMemberWithId(const std::vector<Person>& people, const std::string& id, bool skipOwner) {
  // Searches from the end, so the last record wins among several with the same id. With skipOwner
  // an owner's record is passed over and the search goes on.
  for (auto it = people.rbegin(); it != people.rend(); ++it) {
    if (it->id == id && !(skipOwner && it->role == MemberRole::owner)) return *it;
  }
  return std::nullopt;
}

std::string iconFor(DeviceKind kind) { return kind == DeviceKind::plugin ? "robot" : "user"; }

}  // namespace

// ---- inviting -------------------------------------------------------------------

QCoro::Task<InviteOutcome> MemberInvites::inviteDevice(InviteRequest request) {
  // Taken before the first suspension and checked after each one, before this object is used
  // again.
  const LifeWatch alive = lifetime_.watch();
  const Book book = host_.book();
  const std::string bookId = book.id;
  const auto refuse = [](std::string word) { return InviteOutcome{std::nullopt, std::move(word)}; };
  if (book.mode == BookMode::local) co_return refuse("local");
  if (!members_.managesBook(bookId)) co_return refuse("forbidden");
  const std::vector<Person> people = members_.membersOf(bookId);
  // Three devices cannot be invited: this one, one whose card a member already holds, and one that
  // has already joined as an owner's device.
  const bool held = std::any_of(people.begin(), people.end(), [&](const Person& p) { return p.hasCard(request.card); });
  if (request.card.deviceId == core_.thisDevice().deviceId || held || joinedOwnerDevice(bookId, request.card.deviceId)) {
    co_return refuse("invalid");
  }
  if (members_.selectedGroups(bookId, request.groupIds).empty()) co_return refuse("role_required");
  if (book.cloudInitializing && core_.sync().syncRunning(bookId)) {
    // The book is still being put on its server: its keys are there only once that ends.
    const SyncReport report = co_await core_.sync().roundReport(bookId, true, true);
    alive.check();
    if (report.status) co_return refuse(*report.status);
    if (report.removed) co_return refuse("need_sync");
  }
  // The book is looked up afresh, because the copy made at the start still carries the flag from
  // before the wait.
  if (const Book* again = core_.bookById(bookId); again && again->cloudInitializing) co_return refuse("need_sync");
  // Both go into the ticket, so an invitation without either is refused before anything is
  // recorded or sent.
  const std::string server = book.serverUrl.value_or("");
  const std::string pin = book.tlsPin.value_or("");
  if (server.empty() || pin.empty()) co_return refuse("missing_server");

  const std::string memberId =
      request.memberId && !request.memberId->empty() ? *request.memberId : memberIdFor(bookId, request.card);
  // Planned once only: each plan draws a new auth code, and the ticket below must carry the one
  // that was sent.
  const PendingEnroll plan = enrollPlan(EnrollChoice{request.accountCap, request.accountIds, false, request.bookCap,
                                                     bookId, request.card, memberId, request.groupIds});
  // The record stays even when the send fails: the attempt is part of the book's history.
  OpFields fields;
  fields.text = deviceShortCode(request.card.deviceId);
  host_.keepOps(bookId, {host_.op("add", "member", fields)});
  core_.trackWrite(core_.persistBook(bookId, {}));

  const CloudWord failed = co_await sendEnrollment(plan);
  alive.check();
  if (failed) co_return refuse(*failed);
  const std::optional<JoinTicket> ticket = makeJoinTicket(server, bookId, plan.authCode, pin);
  if (!ticket) co_return refuse("invalid");
  co_return InviteOutcome{ticket->payload(), std::nullopt};
}

// Enters a card in the current book, either as a new member or as a further device of an existing
// one. Returns the record as stored, or nothing when refused, in which case the member list is
// unchanged.
std::optional<Person> MemberInvites::addDeviceMember(const std::string& alias, const std::string& cardText,
                                                     DeviceKind kind, const std::string& note,
                                                     const std::vector<std::string>& groupIds) {
  const std::string bookId = core_.rows().currentBookId;
  if (!members_.managesBook(bookId)) return std::nullopt;
  const std::optional<DeviceCard> card = parseDeviceCard(cardText);
  if (!card || card->deviceId == core_.thisDevice().deviceId) return std::nullopt;
  std::vector<Person> people = members_.membersOf(bookId);
  if (std::any_of(people.begin(), people.end(), [&](const Person& p) { return p.hasCard(*card); })) return std::nullopt;
  const std::string memberId = memberIdFor(bookId, *card);
  // A member gaining a device may keep its own alias.
  if (members_.aliasIssue(alias, memberId)) return std::nullopt;
  // This is the time noted when the invitation was sent, or 0 if none was noted for this device.
  const std::int64_t expiry = inviteExpiry(bookId, card->deviceId);
  // Owners are skipped, so an owner's record is never turned into an ordinary member here.
  const std::optional<Person> existing = lastMemberWithId(people, memberId, true);
  Person result;
  if (!existing) {
    result.id = memberId;
    result.kind = kind;
    result.role = MemberRole::member;
    // The colours repeat once used up: with a palette of 4 and 9 people already in the book, the
    // new member gets index 9 % 4 = 1.
    result.color = kNewMemberColors[people.size() % std::size(kNewMemberColors)];
    result.icon = iconFor(kind);
    result.deviceCode = cardText;
    result.devices = std::vector<MemberDevice>{MemberDevice{card->deviceId, cardText, expiry}};
    result.alias = trimmedOrNone(alias);
    result.note = trimmedOrNone(note);
    result.grantedAccountIds = std::vector<std::string>{};
    result.permGroupIds = groupIds;
    people.push_back(result);
  } else {
    const MemberDeviceChange attached = attachMemberDevice(*card, existing->deviceCode, existing->devices, memberId);
    if (attached.error) return std::nullopt;
    std::vector<MemberDevice> devices = attached.devices;
    // Only the device just attached gets the expiry; the others keep their own.
    for (MemberDevice& each : devices) {
      if (each.id == card->deviceId) each.inviteExpiresAt = expiry;
    }
    PersonChanges changes;
    changes.kind = kind;
    changes.role = MemberRole::member;
    changes.icon = iconFor(kind);
    changes.alias = trimmedOrNone(alias);
    changes.note = trimmedOrNone(note);
    // A blank note is passed on as an explicit clear next to the unset value.
    changes.clearNote = !changes.note;
    changes.permGroupIds = groupIds;
    changes.replaceDevices = true;
    changes.devices = devices;
    result = existing->copyWith(changes);
    // The last record of that id is the member; earlier copies stay as they were.
    for (auto it = people.rbegin(); it != people.rend(); ++it) {
      if (it->id == memberId && it->role != MemberRole::owner) {
        *it = result;
        break;
      }
    }
  }
  members_.setMembers(bookId, people);
  core_.notifyListeners();
  core_.persistLedgerSoon();
  pushPerm(bookId);
  return result;
}

// ---- planning -------------------------------------------------------------------

std::string MemberInvites::memberIdFor(const std::string& bookId, const DeviceCard& card) {
  // The member id is normally the device id. If an owner already has that id, a separate one is
  // minted and remembered, so that the invitation and the later adding of the member agree on it.
  // Minting again on each call would split them into two members.
  const std::vector<Person> people = members_.membersOf(bookId);
  const bool ownersId = std::any_of(people.begin(), people.end(), [&](const Person& p) {
    return p.role == MemberRole::owner && p.id == card.deviceId;
  });
  if (!ownersId) return card.deviceId;
  const std::string key = slotKey(bookId, card.deviceId);
  const auto minted = cardMemberIds_.find(key);
  if (minted != cardMemberIds_.end()) return minted->second;
  return cardMemberIds_[key] = core_.nextId("p");
}

// Works out what the device will hold. An owner's device gets "admin" on the book, "write" on the
// accounts and no groups, whatever else was chosen. For others an explicit capability wins over
// the one derived from the groups.
PendingEnroll MemberInvites::enrollPlan(const EnrollChoice& choice) const {
  PendingEnroll plan;
  plan.bookId = choice.bookId;
  plan.card = choice.card;
  plan.bookCap = choice.ownerDevice ? "admin"
                                    : choice.bookCap.value_or(members_.bookCapForGroups(choice.groupIds, choice.bookId));
  const std::string accountCap =
      choice.ownerDevice ? "write" : choice.accountCap.value_or(members_.accountCapForGroups(choice.groupIds, choice.bookId));
  const std::vector<Account> bookAccounts = members_.visibleAccountsOf(choice.bookId);
  for (const std::string& id : choice.accountIds) {
    // Account ids outside the visible accounts of the book are dropped without an error.
    const bool inBook = std::any_of(bookAccounts.begin(), bookAccounts.end(), [&](const Account& a) { return a.id == id; });
    if (inBook) plan.accounts.push_back(GrantRow{accountCap, id});
  }
  if (!choice.ownerDevice) {
    // The groups come out in stored order, not in the order chosen, and groups of other books are
    // left out.
    for (const PermissionGroup& group : core_.rows().groups) {
      const bool chosen = std::find(choice.groupIds.begin(), choice.groupIds.end(), group.id) != choice.groupIds.end();
      if (group.bookId == choice.bookId && chosen) plan.groups.push_back(group);
    }
  }
  plan.authCode = freshAuthCode();
  // Only a book capability of "read" makes a viewer; "write" and "sub-admin" both give "member".
  plan.role = choice.ownerDevice ? "owner" : plan.bookCap == "read" ? "viewer" : "member";
  plan.memberId = choice.memberId.empty() ? choice.card.deviceId : choice.memberId;
  return plan;
}

// ---- sending --------------------------------------------------------------------

QCoro::Task<CloudWord> MemberInvites::sendEnrollment(PendingEnroll plan) {
  // The plan is held by value, so it stays valid across the suspension. An unset result means the
  // enrolment went through.
  const LifeWatch alive = lifetime_.watch();
  const Book* book = core_.bookById(plan.bookId);
  if (!book) co_return std::string("missing");
  Enrolment enrolment;
  enrolment.accountGrants = plan.accounts;
  enrolment.aclPlain = enrollAclPlain(plan.bookId, plan);
  enrolment.authCode = plan.authCode;
  enrolment.bookCap = plan.bookCap;
  enrolment.card = plan.card;
  enrolment.docGrants = enrollmentDocs(plan);
  enrolment.groups = plan.groups;
  enrolment.memberId = plan.memberId;
  enrolment.role = plan.role;
  const std::string key = slotKey(plan.bookId, plan.card.deviceId);
  // The callback carries its own watch, so a late call does not write into an object that is gone.
  // inviteExpiry reads the time back under the same key.
  enrolment.onInvited = [this, alive, key](std::int64_t expiresAtMs) {
    if (alive.alive()) inviteTimes_[key] = expiresAtMs;
  };
  // The client stays with this call even if the state swaps its own meanwhile.
  const std::shared_ptr<CloudSync> cloud = host_.sharedCloud();
  const CloudWord failed = co_await cloud->enrollMember(*book, std::move(enrolment));
  alive.check();
  co_return failed;
}

// Builds the access list of the member as it will be once the device has joined, working on a
// copy; the stored member list is not touched. An owner's plan uses the list of this side's own
// access instead.
std::optional<Json> MemberInvites::enrollAclPlain(const std::string& bookId, const PendingEnroll& plan) const {
  const BookAccessInputs in = members_.accessInputs(bookId);
  if (plan.role == "owner") return ownAclPlain(in);
  const bool plugin = plan.card.kind == "plugin";
  const MemberRole role = plan.role == "viewer" ? MemberRole::viewer : MemberRole::member;
  std::vector<std::string> groupIds;
  for (const PermissionGroup& group : plan.groups) groupIds.push_back(group.id);
  Person member;
  if (const std::optional<Person> found = lastMemberWithId(in.members, plan.memberId, false)) {
    member = *found;
  } else {
    member.id = plan.memberId;
    member.kind = plugin ? DeviceKind::plugin : DeviceKind::human;
    member.color = 0;
    member.icon = plugin ? "robot" : "user";
    member.deviceCode = plan.card.payload();
  }
  std::vector<MemberDevice> devices;
  // An older binding of the same device is left out before the new one is appended, so the device
  // appears once, with the card of this plan.
  for (const MemberDevice& each : member.boundDevices()) {
    if (each.id != plan.card.deviceId) devices.push_back(each);
  }
  devices.push_back(MemberDevice{plan.card.deviceId, plan.card.payload(), 0});
  std::vector<std::string> accountIds;
  for (const GrantRow& grant : plan.accounts) accountIds.push_back(grant.id);
  PersonChanges changes;
  changes.role = role;
  changes.permGroupIds = groupIds;
  changes.grantedAccountIds = accountIds;
  changes.replaceDevices = true;
  changes.devices = devices;
  return aclPlainFor(in, member.copyWith(changes));
}

std::vector<GrantRow> MemberInvites::enrollmentDocs(const PendingEnroll& plan) const {
  const BookAccessInputs in = members_.accessInputs(plan.bookId);
  if (plan.role == "owner" && members_.isOwnerOf(plan.bookId)) return docAccessFor(in, members_.meOf(plan.bookId));
  // A member not yet in the list has no document grants, so the result is empty for someone
  // entirely new.
  for (const Person& member : in.members) {
    if (member.id == plan.memberId) return docAccessFor(in, member);
  }
  return {};
}

bool MemberInvites::joinedOwnerDevice(const std::string& bookId, const std::string& deviceId) const {
  const std::vector<OwnerDevice> owners = members_.ownerDevicesOf(bookId);
  return std::any_of(owners.begin(), owners.end(), [&](const OwnerDevice& each) {
    // An entry with an open invitation has a non-zero expiry and does not count as joined, so that
    // device can be invited again. Dropped and revoked entries do not count either.
    return each.cloudId == deviceId && !each.dropped && !each.revoked && each.inviteExpiresAt == 0;
  });
}

void MemberInvites::pushPerm(const std::string& bookId) { members_.pushPerm(bookId); }

std::int64_t MemberInvites::inviteExpiry(const std::string& bookId, const std::string& deviceId) const {
  const auto found = inviteTimes_.find(slotKey(bookId, deviceId));
  return found == inviteTimes_.end() ? 0 : found->second;
}

}  // namespace voma
