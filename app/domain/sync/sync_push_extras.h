#pragma once
// What a push posts alone after its batches: the member access lists kept on the
// server, and the catalog_keys record that hands bucket keys to catalog readers.
// Their errors do not stop one another; the first one ends the push.
#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "domain/sync/sync_push_sender.h"

namespace voma {

struct PushSnapshot {
  std::string bucketId;
  std::string text;
};

struct PushExtras {
  std::vector<PushSnapshot> memberAcls;      // valid bucket ids, key held or not
  std::optional<std::string> catalogKeys;    // the catalog_keys text, when there is one

  // The posts these will make: those whose text differs from the synced one.
  std::int64_t freshCount(const SyncRoundWork& work) const;
};

PushExtras pushExtras(const SyncRoundWork& work);

// Posts the snapshots and catalog_keys, records their digests and saves what the
// server took; the first error word, or none.
QCoro::Task<std::optional<std::string>> sendExtras(SyncRoundWork& work, PushSender& sender, const PushExtras& extras);

}  // namespace voma
