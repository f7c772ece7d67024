#include "state/devices/owner_device_desk.h"

#include <algorithm>

#include "domain/common/last_where.h"
#include "domain/common/white_space.h"
#include "domain/pairing/member_device.h"
#include "domain/pairing/owner_device_rules.h"
#include "state/members/enroll_plan.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/members/member_invites.h"
#include "state/catalog/book_catalog.h"

namespace voma {
namespace {

CloudWord word(const char* text) { return std::string(text); }

}  // namespace

namespace {

bool sameIds(std::vector<std::string> a, std::vector<std::string> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  b.erase(std::unique(b.begin(), b.end()), b.end());
  return a == b;
}

}  // namespace

QCoro::Task<CloudWord> OwnerDeviceDesk::addExtraDevice(ExtraDevice request) {
  const LifeWatch alive = state_.lifetime_.watch();
  const std::string bookId =
      request.bookId && state_.bookById(*request.bookId) ? *request.bookId : state_.currentBookId;
  const Book* book = state_.bookById(bookId);
  if (!book || book->mode == BookMode::local) co_return word("local");
  const std::string& memberId = request.memberId;
  const bool manages = state_.members().managesBook(bookId);
  if (!manages && !isSelfMember(memberId, bookId)) co_return word("forbidden");
  const std::optional<Person> member =
      lastWhere(state_.members().membersOf(bookId), [&](const Person& p) { return p.id == memberId; });
  if (!member) co_return word("invalid");
  const std::vector<std::string> groups = request.permGroupIds.value_or(member->permGroupIds);
  if (request.permGroupIds && !manages && !sameIds(groups, member->permGroupIds)) co_return word("forbidden");
  if (!request.asOwner && state_.members().selectedGroups(bookId, groups).empty()) co_return word("role_required");
  if (book->cloudInitializing) co_return word("need_sync");
  if (member->role == MemberRole::owner && !request.asOwner) co_return word("invalid");
  const std::optional<DeviceCard> card = parseDeviceCard(request.cardText);
  if (!card) co_return word("invalid");
  if (request.asOwner && !state_.members().isOwnerOf(bookId)) co_return word("forbidden");
  MemberInvites& invites = state_.memberInvites();
  if (invites.joinedOwnerDevice(bookId, card->deviceId)) co_return word("duplicate");
  if (request.asOwner && ownerDeviceSlots(bookId) > kOwnerDeviceSlots - 1) co_return word("full");
  if (request.asOwner && cardMemberHasEntries(bookId, memberId, *card)) co_return word("has_entries");

  std::vector<Person> people =
      request.asOwner ? releaseCardForOwner(bookId, *card, memberId) : state_.members().membersOf(bookId);
  const std::optional<Person> target = lastWhere(people, [&](const Person& p) { return p.id == memberId; });
  if (!target) co_return word("invalid");
  for (const Person& holder : people) {
    if (!holder.hasCard(*card)) continue;
    if ((holder.id != memberId && holder.role != MemberRole::owner) || !request.asOwner) co_return word("duplicate");
  }
  const MemberDeviceChange attached = attachMemberDevice(*card, target->deviceCode, target->devices, target->id);
  const bool ownerHeld = request.asOwner && attached.error == "duplicate";
  if (attached.error && !ownerHeld) co_return attached.error;

  EnrollChoice choice;
  choice.ownerDevice = request.asOwner;
  choice.bookId = bookId;
  choice.card = *card;
  choice.memberId = memberId;
  if (request.asOwner) {
    for (const Account& account : state_.accountsOf(bookId)) choice.accountIds.push_back(account.id);
  } else {
    choice.accountIds = state_.members().accountsForGroups(groups, bookId);
    choice.accountCap = state_.members().accountCapForGroups(groups, bookId);
    choice.bookCap = state_.members().bookCapForGroups(groups, bookId);
    choice.groupIds = groups;
  }
  const CloudWord failed = co_await invites.sendEnrollment(invites.enrollPlan(choice));
  alive.check();
  if (failed) co_return failed;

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
      if (!request.asOwner) changes.permGroupIds = groups;
      each = each.copyWith(changes);
    }
    state_.members().setMembers(bookId, people);
  }
  OpFields fields;
  fields.text = card->shortCode();
  state_.keepOps(bookId, {state_.op("add", "member", fields)});
  if (request.asOwner) addOwnerDevice(bookId, request.cardText, expiry, request.ownerName);
  state_.notifyListeners();
  state_.sync_->enqueue(bookId, {"acl"});
  co_await state_.persistBook(bookId);
  alive.check();
  state_.sync_->pushCloudSoon(bookId);
  co_return std::nullopt;
}

bool OwnerDeviceDesk::cloudBook_(const std::string& bookId) const {
  const Book* book = state_.bookById(bookId);
  return book && book->mode != BookMode::local;
}

std::optional<OwnerDevice> OwnerDeviceDesk::addOwnerDevice(const std::string& bookId, const std::string& cardText,
                                                           std::int64_t inviteExpiresAt, const std::string& name) {
  if (!cloudBook_(bookId)) return std::nullopt;
  const std::optional<DeviceCard> card = parseDeviceCard(cardText);
  if (!card || card->deviceId == state_.device.deviceId) return std::nullopt;
  const std::string code = card->shortCode();
  const std::string trimmed(trimWhiteSpace(name));
  std::vector<OwnerDevice>& records = state_.ownerDevices_;
  const auto existing = std::find_if(records.rbegin(), records.rend(), [&](const OwnerDevice& each) {
    return each.bookId == bookId && !each.dropped &&
           (each.cloudId == card->deviceId || each.deviceCode == code || each.deviceCode == cardText);
  });
  OwnerDevice record;
  record.id = existing == records.rend() ? state_.nextId("od") : existing->id;
  record.bookId = bookId;
  record.deviceCode = code;
  record.kind = OwnerDeviceKind::phone;
  record.cloudId = card->deviceId;
  record.name = trimmed.empty() && existing != records.rend() ? existing->name : trimmed;
  record.inviteExpiresAt = inviteExpiresAt;
  if (existing == records.rend()) {
    records.push_back(record);
  } else {
    *existing = record;
  }
  state_.notifyListeners();
  state_.trackWrite(state_.persistBook(bookId));
  return record;
}

std::optional<std::string> OwnerDeviceDesk::cloudIdByCode_(const std::vector<std::string>& ids,
                                                           const std::string& code) const {
  const auto found = std::find_if(ids.rbegin(), ids.rend(), [&](const std::string& id) { return deviceShortCode(id) == code; });
  if (found == ids.rend()) return std::nullopt;
  return *found;
}

void OwnerDeviceDesk::noteRemoval_(const std::string& bookId, const std::string& text) {
  OpFields fields;
  fields.text = text;
  state_.keepOps(bookId, {state_.op("delete", "member", fields)});
  state_.notifyListeners();
  state_.trackWrite(state_.persistBook(bookId));
}

QCoro::Task<CloudWord> OwnerDeviceDesk::revokeOwnerDevice(std::string recordId) {
  const LifeWatch alive = state_.lifetime_.watch();
  const std::optional<OwnerDevice> found =
      lastWhere(state_.ownerDevices_, [&](const OwnerDevice& each) { return each.id == recordId; });
  if (!found) co_return word("missing");
  if (found->dropped) co_return std::nullopt;
  OwnerDevice record = *found;
  const std::string bookId = record.bookId;
  if (!state_.members().isOwnerOf(bookId)) co_return word("forbidden");
  const bool cloud = cloudBook_(bookId);
  const Book* row = state_.bookById(bookId);
  const Book book = row ? *row : Book{};
  std::string cloudId = record.cloudId;
  if (cloudId.empty() && cloud) {
    const std::optional<std::vector<std::string>> ids = co_await state_.cloud_->deviceIds(book);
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
    if (cloudId == state_.device.deviceId) co_return word("missing");
    const CloudWord refused = co_await state_.cloud_->removeDevice(book, cloudId);
    alive.check();
    if (refused) co_return refused;
  }
  record.cloudId = cloudId;
  record.revoked = true;
  record.dropped = true;
  replaceOwnerDevice(record);
  detachCloudDevice(cloudId, bookId);
  noteRemoval_(bookId, record.name);
  state_.members().pushPerm(bookId);
  co_return std::nullopt;
}

QCoro::Task<CloudWord> OwnerDeviceDesk::removeMemberDevice(std::string deviceId, std::string memberId,
                                                           std::string code) {
  const LifeWatch alive = state_.lifetime_.watch();
  const std::string bookId = state_.currentBookId;
  if (deviceId.empty() && code.empty()) co_return word("invalid");
  if (!state_.members().managesBook(bookId) && !isSelfMember(memberId, bookId)) co_return word("forbidden");
  const Book book = state_.book();
  const bool self = !deviceId.empty() && deviceId == state_.device.deviceId;
  const std::optional<Person> member =
      lastWhere(state_.members().membersOf(bookId), [&](const Person& p) { return p.id == memberId; });
  std::vector<MemberDevice> remaining;
  bool removes = false;
  if (member) {
    if (member->role == MemberRole::owner && !state_.members().isOwnerOf(bookId)) co_return word("forbidden");
    if (!deviceId.empty() && ownerCloudId(book) == deviceId) co_return word("invalid");
    remaining = detachMemberDevice(member->deviceCode, deviceId, member->devices, member->id, code);
    removes = remaining.size() != member->boundDevices().size();
  }
  if (!removes) {
    if (self) co_return co_await state_.catalog().leaveThisDevice(book, false);
    co_return word("missing");
  }
  if (looksLikeDeviceId(deviceId) && cloudBook_(bookId)) {
    const CloudWord refused = co_await state_.cloud_->removeDevice(book, deviceId);
    alive.check();
    if (refused) co_return refused;
  }
  if (self) {
    co_await state_.catalog().finishRemoval(bookId, BookFeedbackKind::left);
    alive.check();
    co_return word("left");
  }
  // Read again: the member list may have changed while the server was asked.
  std::vector<Person> people = state_.members().membersOf(bookId);
  for (Person& each : people) {
    if (each.id != memberId) continue;
    PersonChanges changes;
    changes.replaceDevices = true;
    changes.devices = detachMemberDevice(each.deviceCode, deviceId, each.devices, each.id, code);
    each = each.copyWith(changes);
  }
  state_.members().setMembers(bookId, people);
  const std::string text = member->alias && !member->alias->empty() ? *member->alias : member->name;
  state_.keepRecord(bookId, "delete", "member", {.subjectId = memberId, .text = text});
  state_.notifyListeners();
  state_.persistLedgerSoon();
  state_.sync_->enqueue(bookId, {"acl"});
  state_.sync_->pushCloud(bookId);
  co_return std::nullopt;
}

std::optional<OwnerDevice> OwnerDeviceDesk::ownerDeviceOf(const std::string& bookId, const std::string& cloudId) const {
  if (cloudId.empty()) return std::nullopt;
  const auto& records = state_.ownerDevices_;
  const auto found = std::find_if(records.begin(), records.end(),
                                  [&](const OwnerDevice& each) { return each.bookId == bookId && each.cloudId == cloudId; });
  if (found == records.end()) return std::nullopt;
  return *found;
}

bool OwnerDeviceDesk::isSelfMember(const std::string& memberId, const std::string& bookId) const {
  const std::vector<Person> people = state_.members().membersOf(bookId);
  const auto found = std::find_if(people.begin(), people.end(), [&](const Person& p) { return p.id == memberId; });
  if (found == people.end()) return false;
  const std::string& self = state_.device.deviceId;
  return found->id == self || found->ownsDevice(self);
}

int OwnerDeviceDesk::ownerDeviceSlots(const std::string& bookId) const {
  const std::vector<Person> people = state_.members().membersOf(bookId);
  const SelfMatch match = matchSelf(people, state_.members().selfKeys(bookId));
  const std::optional<Person> self = match.member ? std::optional(*match.member) : std::nullopt;
  return voma::ownerDeviceSlots(state_.members().ownerDevicesOf(bookId), self, state_.device.deviceId);
}

std::vector<Person> OwnerDeviceDesk::releaseCardForOwner(const std::string& bookId, const DeviceCard& card,
                                                         const std::string& ownerId) const {
  return voma::releaseCardForOwner(state_.members().membersOf(bookId), card, ownerId);
}

bool OwnerDeviceDesk::cardMemberHasEntries(const std::string& bookId, const std::string& ownerId,
                                           const DeviceCard& card) const {
  return cardHolderHasEntries(state_.members().membersOf(bookId), ownerId, card, [&](const std::string& memberId) {
    return std::any_of(state_.transactions.begin(), state_.transactions.end(),
                       [&](const Tx& tx) { return tx.bookId == bookId && tx.memberId == memberId; });
  });
}

std::optional<std::string> OwnerDeviceDesk::ownerCloudId(const Book& book) const {
  for (const Person& member : state_.members().membersOf(book.id)) {
    if (member.role == MemberRole::owner && looksLikeDeviceId(member.id)) return member.id;
  }
  if (state_.members().isOwnerOf(book.id) && looksLikeDeviceId(state_.device.deviceId)) return state_.device.deviceId;
  return std::nullopt;
}

void OwnerDeviceDesk::replaceOwnerDevice(const OwnerDevice& record) {
  for (OwnerDevice& each : state_.ownerDevices_) {
    if (each.id == record.id) each = record;
  }
}

void OwnerDeviceDesk::detachCloudDevice(const std::string& deviceId, const std::string& bookId) {
  if (deviceId.empty()) return;
  std::vector<Person> people = state_.members().membersOf(bookId);
  for (Person& member : people) {
    if (!member.ownsDevice(deviceId)) continue;
    PersonChanges changes;
    changes.replaceDevices = true;
    changes.devices = detachMemberDevice(member.deviceCode, deviceId, member.devices, member.id);
    member = member.copyWith(changes);
  }
  state_.members().setMembers(bookId, people);
}

}  // namespace voma
