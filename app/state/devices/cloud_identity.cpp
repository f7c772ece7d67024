/*
 * Moves the books in memory from the placeholder or an earlier member id onto the id of the sync
 * client's card. The card is awaited first; then this device's record, the member lists and the
 * references in entries, routes and documents change together with no wait in between. Listeners
 * are told once after that, and each loaded book is saved in turn.
 */
#include "state/devices/cloud_identity.h"

#include <QDebug>

#include "domain/access/member_id_swap.h"
#include "domain/pairing/owner_device_rules.h"
#include "domain/sync/sync_locked.h"
#include "state/devices/device_host.h"
#include "state/state_core.h"
#include "state/members/book_members.h"

namespace voma {

QCoro::Task<> CloudIdentity::bind() {
  if (host_.isLocked()) co_return;
  const LifeWatch alive = lifetime_.watch();
  const std::shared_ptr<CloudSync> cloud = host_.sharedCloud();
  std::optional<DeviceCard> card;
  try {
    card = co_await cloud->identity();
    alive.check();
  } catch (const SyncLocked&) {
    // The wait can also end by this exception, so the life check is needed on both ways out of it.
    alive.check();
    co_return;
  }
  if (!card) co_return;
  host_.deviceCardRecord() = card->payload();
  DeviceProfile& device = host_.deviceRecord();
  const std::string oldId = device.deviceId.empty() ? "p-me" : device.deviceId;
  const std::string& newId = card->deviceId;
  // A changed short code alone still goes on: the member's devices are rebuilt below, while the id
  // swap is skipped.
  if (oldId == newId && device.deviceCode == card->shortCode()) co_return;
  device = device.copyWith({.deviceCode = card->shortCode(), .deviceId = newId});
  members_.hydrateMembers();
  for (auto& [bookId, people] : core_.rows().members) {
    std::vector<Person> next = people;
    for (Person& member : next) {
      if (member.id != oldId && member.id != newId) continue;
      PersonChanges changes;
      changes.id = newId;
      changes.replaceDevices = true;
      changes.devices = homeDevices(member, oldId, *card);
      member = member.copyWith(changes);
    }
    people = std::move(next);
  }
  if (oldId != newId) swapMemberId(oldId, newId);
  core_.markIdsStale();
  core_.notifyListeners();
  // Taken once before the waits, so books loaded during a save do not disturb the loop.
  const std::set<std::string> loaded = host_.loadedBooks();
  for (const std::string& bookId : loaded) {
    co_await core_.persistBook(bookId, {});
    alive.check();
  }
}

void CloudIdentity::swapMemberId(const std::string& oldId, const std::string& newId) {
  if (oldId == newId || oldId.empty()) return;
  std::vector<Tx> moved;
  for (Tx& tx : core_.rows().transactions) {
    if (swapTxMember(tx, oldId, newId)) moved.push_back(tx);
  }
  // The rows are written again so that the next start reads the bound id.
  core_.trackWrite(host_.rewriteTxRows(std::move(moved)));
  for (DocPipeline& route : core_.rows().pipelines) route = swapPipelineMember(route, oldId, newId);
  for (BookDoc& doc : core_.rows().docs) doc = swapDocMember(doc, oldId, newId);
  qDebug().noquote() << "voma identity: member references moved to the bound device id";
}

}  // namespace voma
