#include "state/devices/owner_device_desk.h"

#include <algorithm>

#include "domain/common/white_space.h"
#include "domain/pairing/member_device.h"
#include "domain/pairing/owner_device_rules.h"
#include "state/app_state.h"

namespace voma {
namespace {

CloudWord word(const char* text) { return std::string(text); }

template <class Rows, class Test>
auto lastWhere(const Rows& rows, Test test) -> std::optional<typename Rows::value_type> {
  const auto it = std::find_if(rows.rbegin(), rows.rend(), test);
  if (it == rows.rend()) return std::nullopt;
  return *it;
}

}  // namespace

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
  if (!state_.isOwnerOf_(bookId)) co_return word("forbidden");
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
  state_.pushPerm_(bookId);
  co_return std::nullopt;
}

QCoro::Task<CloudWord> OwnerDeviceDesk::removeMemberDevice(std::string deviceId, std::string memberId,
                                                           std::string code) {
  const LifeWatch alive = state_.lifetime_.watch();
  const std::string bookId = state_.currentBookId;
  if (deviceId.empty() && code.empty()) co_return word("invalid");
  if (!state_.managesBook(bookId) && !isSelfMember(memberId, bookId)) co_return word("forbidden");
  const Book book = state_.book();
  const bool self = !deviceId.empty() && deviceId == state_.device.deviceId;
  const std::optional<Person> member =
      lastWhere(state_.membersOf(bookId), [&](const Person& p) { return p.id == memberId; });
  std::vector<MemberDevice> remaining;
  bool removes = false;
  if (member) {
    if (member->role == MemberRole::owner && !state_.isOwnerOf_(bookId)) co_return word("forbidden");
    if (!deviceId.empty() && ownerCloudId(book) == deviceId) co_return word("invalid");
    remaining = detachMemberDevice(member->deviceCode, deviceId, member->devices, member->id, code);
    removes = remaining.size() != member->boundDevices().size();
  }
  if (!removes) {
    if (self) co_return co_await state_.leaveThisDevice_(book, false);
    co_return word("missing");
  }
  if (looksLikeDeviceId(deviceId) && cloudBook_(bookId)) {
    const CloudWord refused = co_await state_.cloud_->removeDevice(book, deviceId);
    alive.check();
    if (refused) co_return refused;
  }
  if (self) {
    co_await state_.finishBookRemoval_(bookId, BookFeedbackKind::left);
    alive.check();
    co_return word("left");
  }
  // Read again: the member list may have changed while the server was asked.
  std::vector<Person> people = state_.membersOf(bookId);
  for (Person& each : people) {
    if (each.id != memberId) continue;
    PersonChanges changes;
    changes.replaceDevices = true;
    changes.devices = detachMemberDevice(each.deviceCode, deviceId, each.devices, each.id, code);
    each = each.copyWith(changes);
  }
  state_.setMembers(bookId, people);
  const std::string text = member->alias && !member->alias->empty() ? *member->alias : member->name;
  state_.keepOps(bookId, {state_.memberOp_("delete", memberId, text)});
  state_.notifyListeners();
  state_.persistLedgerSoon_();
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
  const std::vector<Person> people = state_.membersOf(bookId);
  const auto found = std::find_if(people.begin(), people.end(), [&](const Person& p) { return p.id == memberId; });
  if (found == people.end()) return false;
  const std::string& self = state_.device.deviceId;
  return found->id == self || found->ownsDevice(self);
}

int OwnerDeviceDesk::ownerDeviceSlots(const std::string& bookId) const {
  const std::vector<Person> people = state_.membersOf(bookId);
  const SelfMatch match = matchSelf(people, state_.selfKeys_(bookId));
  const std::optional<Person> self = match.member ? std::optional(*match.member) : std::nullopt;
  return voma::ownerDeviceSlots(state_.ownerDevicesOf(bookId), self, state_.device.deviceId);
}

std::vector<Person> OwnerDeviceDesk::releaseCardForOwner(const std::string& bookId, const DeviceCard& card,
                                                         const std::string& ownerId) const {
  return voma::releaseCardForOwner(state_.membersOf(bookId), card, ownerId);
}

bool OwnerDeviceDesk::cardMemberHasEntries(const std::string& bookId, const std::string& ownerId,
                                           const DeviceCard& card) const {
  return cardHolderHasEntries(state_.membersOf(bookId), ownerId, card, [&](const std::string& memberId) {
    return std::any_of(state_.transactions.begin(), state_.transactions.end(),
                       [&](const Tx& tx) { return tx.bookId == bookId && tx.memberId == memberId; });
  });
}

std::optional<std::string> OwnerDeviceDesk::ownerCloudId(const Book& book) const {
  for (const Person& member : state_.membersOf(book.id)) {
    if (member.role == MemberRole::owner && looksLikeDeviceId(member.id)) return member.id;
  }
  if (state_.isOwnerOf_(book.id) && looksLikeDeviceId(state_.device.deviceId)) return state_.device.deviceId;
  return std::nullopt;
}

void OwnerDeviceDesk::replaceOwnerDevice(const OwnerDevice& record) {
  for (OwnerDevice& each : state_.ownerDevices_) {
    if (each.id == record.id) each = record;
  }
}

void OwnerDeviceDesk::detachCloudDevice(const std::string& deviceId, const std::string& bookId) {
  if (deviceId.empty()) return;
  std::vector<Person> people = state_.membersOf(bookId);
  for (Person& member : people) {
    if (!member.ownsDevice(deviceId)) continue;
    PersonChanges changes;
    changes.replaceDevices = true;
    changes.devices = detachMemberDevice(member.deviceCode, deviceId, member.devices, member.id);
    member = member.copyWith(changes);
  }
  state_.setMembers(bookId, people);
}

}  // namespace voma
