// A pulled owner roster: the owner's other devices, so that each of them knows
// the rest. An entry never names this device, and never brings back a device
// taken off the book.
#include <QDebug>

#include "domain/common/json.h"
#include "domain/sync/owner_device_merge.h"
#include "state/state_core.h"
#include "state/devices/book_peers.h"
#include "state/sync/pull_batch.h"
#include "state/sync/pulled/pulled_face_kinds.h"
#include "state/sync/pulled/pulled_rows.h"

namespace voma {

void applyPulledOwners(PulledContext& c, const Json& record) {
  std::vector<OwnerRosterEntry> roster = ownerRosterEntries(pulledField(record, "devices"));
  // A device the owner revoked is never brought back by a roster, its own included.
  const std::set<std::string> revoked = c.state.peers.revokedCloudIds(c.bookId);
  std::erase_if(roster, [&](const OwnerRosterEntry& entry) { return revoked.contains(entry.id); });
  if (roster.empty()) return;
  PulledRows rows(c.state);
  OwnerDeviceSources sources;
  sources.roster = roster;
  OwnerDeviceMerge merged =
      mergeOwnerDevices(c.bookId, rows.ownerDevices(), [&] { return c.state.core.nextId("od"); },
                        c.state.core.thisDevice().deviceId, OwnerDeviceKind::phone, sources);
  if (!merged.changed) return;
  qDebug().noquote() << QString::fromStdString("voma owners " + c.bookId + " roster=" + std::to_string(roster.size()) +
                                               " devices=" + std::to_string(merged.devices.size()));
  rows.ownerDevices() = std::move(merged.devices);
  c.state.core.markIdsStale();
  if (c.batch.isOpen()) {
    c.batch.markDirty(c.bookId);
    return;
  }
  c.state.core.notifyListeners();
  c.state.core.trackWrite(c.state.core.persistBook(c.bookId, {}));
}

}  // namespace voma
