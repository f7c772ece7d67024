#include "state/devices/cloud_identity.h"

#include <QDebug>

#include "domain/access/member_id_swap.h"
#include "domain/pairing/owner_device_rules.h"
#include "domain/sync/sync_locked.h"
#include "state/app_state.h"
#include "state/members/book_members.h"

namespace voma {

QCoro::Task<> CloudIdentity::bind() {
  AppState& s = state_;
  if (s.isLocked()) co_return;
  const LifeWatch alive = s.lifetime_.watch();
  const std::shared_ptr<CloudSync> cloud = s.cloud_;
  std::optional<DeviceCard> card;
  try {
    card = co_await cloud->identity();
    alive.check();
  } catch (const SyncLocked&) {
    alive.check();
    co_return;
  }
  if (!card) co_return;
  s.deviceCardText = card->payload();
  const std::string oldId = s.device.deviceId.empty() ? "p-me" : s.device.deviceId;
  const std::string& newId = card->deviceId;
  if (oldId == newId && s.device.deviceCode == card->shortCode()) co_return;
  s.device = s.device.copyWith({.deviceCode = card->shortCode(), .deviceId = newId});
  s.members().hydrateMembers();
  for (auto& [bookId, people] : s.membersByBook_) {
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
  s.markIdsStale();
  s.notifyListeners();
  const std::set<std::string> loaded = s.loaded_;
  for (const std::string& bookId : loaded) {
    co_await s.persistBook(bookId);
    alive.check();
  }
}

void CloudIdentity::swapMemberId(const std::string& oldId, const std::string& newId) {
  AppState& s = state_;
  if (oldId == newId || oldId.empty()) return;
  std::vector<Tx> moved;
  for (Tx& tx : s.transactions) {
    if (swapTxMember(tx, oldId, newId)) moved.push_back(tx);
  }
  // The rows are written again so that the next start reads the bound id.
  s.trackWrite(s.persistPulledTxs(std::move(moved)));
  for (DocPipeline& route : s.pipelines_) route = swapPipelineMember(route, oldId, newId);
  for (BookDoc& doc : s.bookDocs_) doc = swapDocMember(doc, oldId, newId);
  qDebug().noquote() << "voma identity: member references moved to the bound device id";
}

}  // namespace voma
