/*
 * Brings a book's owner devices, member devices and access registrations in line with what its
 * server holds. Removal of revoked devices, the device list refresh and the key registrations are
 * separate coroutines, and the set of revoked cloud ids links them: it keeps a revoked device from
 * being merged back or counted as known. Each coroutine tests the book and this device's role
 * first, takes a watch on the object's lifetime before its first request, and checks it after a
 * request before using members again. Rows are shared with the rest of the core, so they are
 * copied before a wait or read anew after it.
 */
#include "state/devices/book_peers.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "domain/common/clock.h"
#include "domain/common/json.h"
#include "domain/common/white_space.h"
#include "domain/pairing/member_device.h"
#include "domain/sync/access_material.h"
#include "domain/sync/owner_device_merge.h"
#include "domain/sync/owner_roster.h"
#include "state/devices/device_host.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/catalog/book_catalog.h"
#include "state/members/book_members.h"
#include "state/devices/owner_device_desk.h"
#include "state/members/member_invites.h"

namespace voma {
namespace {

using DeviceMark = std::tuple<std::string, std::string, std::int64_t>;

// Two marks match only when id, code and expiry all match, so a device invited again while a
// request was out does not pass for the one seen before it.
DeviceMark markOf(const MemberDevice& device) { return {device.id, device.code, device.inviteExpiresAt}; }

// Pending keeps the server's expiry; every other state has none.
std::int64_t expiryOf(const InviteState& state) { return state.status == "pending" ? state.expiresAt : 0; }

}  // namespace

// Also false for an unknown id, so a caller that passed this test may dereference bookById until
// its next co_await.
bool BookPeers::cloudBook_(const std::string& bookId) const {
  const Book* book = core_.bookById(bookId);
  return book && book->mode != BookMode::local;
}

// This device comes first; the result is empty while its own id does not look like a device id.
std::vector<Json> BookPeers::ownerRoster(const std::string& bookId) const {
  std::vector<Json> roster;
  const std::string& self = core_.thisDevice().deviceId;
  if (!looksLikeDeviceId(self)) return roster;
  std::string name(trimWhiteSpace(members_.meOf(bookId).name));
  // The device's own name stands in when the book was joined or the person's name is blank.
  if (core_.isJoinedBook(bookId) || name.empty()) name = core_.thisDevice().name;
  std::vector<OwnerRosterEntry> entries{{self, core_.thisDevice().deviceCode, name, "desktop"}};
  for (const OwnerDevice& each : core_.rows().ownerDevices) {
    if (each.bookId != bookId || each.dropped || each.cloudId.empty() || each.cloudId == self) continue;
    entries.push_back({each.cloudId, each.deviceCode, each.name, std::string(ownerDeviceKindName(each.kind))});
  }
  for (const Json& entry : ownerRosterJson(entries)) roster.push_back(entry);
  return roster;
}

// Live ids are subtracted only after the loop, so the order of the records does not matter. A
// record dropped without being revoked counts on neither side.
std::set<std::string> BookPeers::revokedCloudIds(const std::string& bookId) const {
  std::set<std::string> revoked;
  std::set<std::string> live;
  for (const OwnerDevice& each : core_.rows().ownerDevices) {
    if (each.bookId != bookId || each.cloudId.empty()) continue;
    if (each.revoked) {
      revoked.insert(each.cloudId);
    } else if (!each.dropped) {
      live.insert(each.cloudId);
    }
  }
  // A device revoked and then added again holds a record of its own that is kept.
  for (const std::string& id : live) revoked.erase(id);
  return revoked;
}

KnownDeviceKeys BookPeers::knownDevices(const std::string& bookId) const {
  KnownDeviceKeys known = knownDeviceKeysOfMembers(members_.membersOf(bookId));
  const std::set<std::string> revoked = revokedCloudIds(bookId);
  // A revoked device's keys may still sit under a member; without this the search for
  // administrator peers would accept them.
  std::erase_if(known, [&](const auto& entry) { return revoked.contains(entry.first); });
  return known;
}

// Records that arrive revoked but not dropped are taken off the server here; one
// the server does not take off stays for the next round.
QCoro::Task<> BookPeers::dropRevokedPeers(std::string bookId) {
  if (!cloudBook_(bookId) || !members_.isOwnerOf(bookId)) co_return;
  const LifeWatch alive = lifetime_.watch();
  // Copies, because the rows may change during the requests below and references into them could
  // dangle.
  std::vector<OwnerDevice> waiting;
  for (const OwnerDevice& each : core_.rows().ownerDevices) {
    if (each.bookId == bookId && each.revoked && !each.dropped) waiting.push_back(each);
  }
  if (waiting.empty()) co_return;
  const Book book = *core_.bookById(bookId);
  const std::shared_ptr<CloudSync> cloud = host_.sharedCloud();
  std::optional<std::vector<std::string>> listed;
  bool dropped = false;
  for (OwnerDevice record : waiting) {
    if (record.cloudId.empty()) {
      // Asked only when a record lacks its cloud id, and kept for the records after it. An
      // unreadable list ends the loop, but removals already made are still saved below.
      if (!listed) listed = co_await cloud->deviceIds(book);
      alive.check();
      if (!listed) break;
      // Searched from the back: when several listed ids share the short code, the last one is
      // taken.
      const auto found = std::find_if(listed->rbegin(), listed->rend(),
                                      [&](const std::string& id) { return deviceShortCode(id) == record.deviceCode; });
      if (found != listed->rend()) record.cloudId = *found;
    }
    if (record.cloudId.empty() || record.cloudId == core_.thisDevice().deviceId) continue;
    const CloudWord refused = co_await cloud->removeDevice(book, record.cloudId);
    alive.check();
    if (refused) continue;
    record.revoked = true;
    // Set only after the server accepted the removal; until then the record is picked up as
    // waiting on the next call.
    record.dropped = true;
    desk_.replaceOwnerDevice(record);
    dropped = true;
  }
  if (!dropped) co_return;
  core_.markIdsStale();
  core_.notifyListeners();
  core_.trackWrite(core_.persistBook(bookId, {}));
}

// Takes a snapshot, asks the server, then applies its answer to owner devices and member devices;
// rows are written only when something differs. A manager's device skips the merge of
// administrators but still updates expiries.
QCoro::Task<> BookPeers::refreshOwnerPeers(std::string bookId) {
  const bool pushes = members_.isOwnerOf(bookId) || members_.managesBook(bookId);
  if (!pushes || !cloudBook_(bookId)) co_return;
  const LifeWatch alive = lifetime_.watch();
  // Taken before the request: a device bound while it runs may be absent from the answer and must
  // not be mistaken for one the server forgot.
  std::map<std::string, std::set<DeviceMark>> earlier;
  for (const Person& member : members_.membersOf(bookId)) {
    for (const MemberDevice& device : member.boundDevices()) earlier[member.id].insert(markOf(device));
  }
  const std::shared_ptr<CloudSync> cloud = host_.sharedCloud();
  const std::optional<BookDeviceList> list = co_await cloud->deviceList(*core_.bookById(bookId));
  alive.check();
  // The book may have left this device during the wait, so it is looked up again.
  if (!list || !core_.bookById(bookId)) co_return;
  MemberInvites& invites = host_.memberInvites();
  const std::string& self = core_.thisDevice().deviceId;
  const bool meOwns = members_.isOwnerOf(bookId);

  // Devices already held as joined: those bound without an invite expiry, and owner devices the
  // invitations report as joined.
  std::set<std::string> settled;
  for (const Person& member : members_.membersOf(bookId)) {
    for (const MemberDevice& device : member.boundDevices()) {
      if (device.inviteExpiresAt == 0) settled.insert(device.id);
    }
  }
  for (const OwnerDevice& each : core_.rows().ownerDevices) {
    if (each.bookId == bookId && invites.joinedOwnerDevice(bookId, each.cloudId)) settled.insert(each.cloudId);
  }
  const InviteStates states = settledInviteStates(list->invites, settled);

  // The owner's devices: the server's administrators merged in, then the invitations.
  std::vector<OwnerDevice> owners;
  std::vector<OwnerDevice> revokedRecords;  // kept as they are, out of the merge
  // Records of other books go into `owners` too, because that list later replaces the rows of all
  // books.
  for (const OwnerDevice& each : core_.rows().ownerDevices) {
    (each.bookId == bookId && each.revoked ? revokedRecords : owners).push_back(each);
  }
  bool changed = false;
  if (meOwns) {
    OwnerDeviceSources sources;
    // An empty list, not an unset one, so the merge gets a list even when every id is filtered
    // out.
    sources.adminIds = std::vector<std::string>{};
    // A device the owner revoked stays revoked while the server still lists it:
    // its removal is tried again at the next round's start.
    const std::set<std::string> revoked = revokedCloudIds(bookId);
    for (const std::string& id : list->adminIds) {
      const auto state = states.find(id);
      if (revoked.contains(id) || (state != states.end() && state->second.status == "expired")) continue;
      sources.adminIds->push_back(id);
    }
    OwnerDeviceMerge merged =
        mergeOwnerDevices(bookId, owners, [&] { return core_.nextId("od"); }, self, OwnerDeviceKind::phone, sources);
    changed = merged.changed;
    owners = std::move(merged.devices);
  }
  for (OwnerDevice& each : owners) {
    const auto state = each.bookId == bookId ? states.find(each.cloudId) : states.end();
    if (state == states.end()) continue;
    const std::int64_t expiry = expiryOf(state->second);
    // An expired invitation drops the record; no state from the server brings a dropped one back
    // here.
    const bool dropped = each.dropped || state->second.status == "expired";
    if (expiry == each.inviteExpiresAt && dropped == each.dropped) continue;
    each.inviteExpiresAt = expiry;
    each.dropped = dropped;
    changed = true;
  }

  // The members' devices: expired invitations and devices the server forgot leave.
  bool removedAny = false;
  std::vector<Person> people = members_.membersOf(bookId);
  for (Person& member : people) {
    std::vector<MemberDevice> kept;
    bool removed = false;
    bool moved = false;
    for (const MemberDevice& device : member.boundDevices()) {
      const bool knownBefore = earlier[member.id].contains(markOf(device));
      // Without a complete id list nothing counts as forgotten, so one malformed entry cannot cost
      // members their devices.
      const bool forgotten = list->allIds && !list->allIds->contains(device.id);
      // A manager who is not the owner leaves the owner's devices alone, and this device never
      // removes itself as forgotten.
      if ((meOwns || member.role != MemberRole::owner) && knownBefore && device.id != self &&
          looksLikeDeviceId(device.id) && forgotten) {
        removed = true;
        continue;
      }
      const auto state = states.find(device.id);
      if (state == states.end()) {
        kept.push_back(device);
      } else if (state->second.status == "expired") {
        removed = true;
      } else {
        MemberDevice next = device;
        next.inviteExpiresAt = expiryOf(state->second);
        moved = moved || next.inviteExpiresAt != device.inviteExpiresAt;
        kept.push_back(next);
      }
    }
    if (!removed && !moved) continue;
    PersonChanges changes;
    changes.replaceDevices = true;
    changes.devices = kept;
    // A removal always moves the stamp forward, even with a slow clock: from 5000 with the clock
    // at 4000 it becomes 5001, with the clock at 9000 it becomes 9000. A changed expiry alone
    // keeps the stamp.
    const std::int64_t stamp = removed ? std::max(member.at + 1, Clock::toMillis(Clock::now())) : member.at;
    member = member.copyWith(changes);
    member.at = stamp;
    removedAny = removedAny || removed;
    changed = true;
  }
  if (!changed) co_return;
  // The revoked records set aside earlier must return before the rows are replaced, or the
  // revocations would be lost.
  owners.insert(owners.end(), revokedRecords.begin(), revokedRecords.end());
  core_.rows().ownerDevices = std::move(owners);
  members_.setMembers(bookId, people);
  core_.markIdsStale();
  // Only a removed device queues the access lists; a moved expiry is just saved.
  if (removedAny) core_.sync().enqueue(bookId, {"acl"});
  core_.notifyListeners();
  co_await core_.persistBook(bookId, {});
  alive.check();
}

// Registers administrator devices that the member access plan does not cover, giving them this
// owner's access. None means done or nothing to do.
QCoro::Task<std::optional<std::string>> BookPeers::refreshAdminPeerKeys(std::string bookId) {
  if (!cloudBook_(bookId) || !members_.isOwnerOf(bookId)) co_return std::nullopt;
  const LifeWatch alive = lifetime_.watch();
  const std::shared_ptr<CloudSync> cloud = host_.sharedCloud();
  const Book book = *core_.bookById(bookId);
  // Starting with this device and the planned ones keeps a peer from being registered a second
  // time with different access.
  std::set<std::string> covered{core_.thisDevice().deviceId};
  for (const MemberAccess& access : members_.memberAccessPlan(bookId)) covered.insert(access.card.deviceId);
  const std::vector<DeviceCard> peers = co_await cloud->adminPeers(book, knownDevices(bookId));
  alive.check();
  if (std::none_of(peers.begin(), peers.end(), [&](const DeviceCard& peer) { return !covered.contains(peer.deviceId); })) {
    co_return std::nullopt;
  }
  std::optional<std::string> owner = co_await cloud->recordedOwner(bookId);
  alive.check();
  // The owner recorded in the sync state wins; the local record is only the fallback.
  if (!owner) owner = recordedOwnerDevice(bookId);
  const BookAccessInputs in = members_.accessInputs(bookId);
  const Person me = members_.meOf(bookId);
  std::set<std::string> adminAcls = memberAclIds(in);
  for (const std::string& id : ownerAclIds(in)) adminAcls.insert(id);
  MemberAccess access;
  access.accountCap = "write";
  for (const std::string& id : members_.accountIdsFor(bookId, me)) access.accountGrants.push_back({"write", id});
  access.allAccounts = true;
  access.bookCap = "admin";
  access.docGrants = docAccessFor(in, me, true);
  access.memberId = owner.value_or(me.id);
  access.sharedAclIds = adminAcls;
  access.administers = true;
  for (const DeviceCard& peer : peers) {
    if (covered.contains(peer.deviceId)) continue;
    MemberAccess forPeer = access;
    forPeer.card = peer;
    // True only for the peer that is the recorded owner; with no owner known it is false for all
    // peers.
    forPeer.ownsOwnAcl = owner == peer.deviceId;
    const CloudWord refused = co_await cloud->putMemberAccess(book, forPeer);
    alive.check();
    // The first refusal ends the run: peers before it stay registered, later ones wait for another
    // call.
    if (refused) co_return refused;
  }
  co_return std::nullopt;
}

// A registration is sent only where the device's access changed since its last
// one, so a refresh in which no right moved costs no request.
QCoro::Task<std::optional<std::string>> BookPeers::refreshMemberKeys(std::string bookId) {
  if (!cloudBook_(bookId) || !members_.managesBook(bookId)) co_return std::nullopt;
  const LifeWatch alive = lifetime_.watch();
  const std::shared_ptr<CloudSync> cloud = host_.sharedCloud();
  const Book book = *core_.bookById(bookId);
  for (MemberAccess access : members_.memberAccessPlan(bookId)) {
    const CloudWord refused = co_await cloud->putMemberAccess(book, std::move(access));
    alive.check();
    if (refused) co_return refused;
  }
  // Reached only once all planned devices were accepted; for a manager who is not the owner it
  // returns none at once.
  co_return co_await refreshAdminPeerKeys(std::move(bookId));
}

// Only the server's answer leads here: this device was taken off the book.
void BookPeers::bookGone(const std::string& bookId) {
  catalog_.reportRemovedBook(bookId, BookFeedbackKind::removed);
}

}  // namespace voma
