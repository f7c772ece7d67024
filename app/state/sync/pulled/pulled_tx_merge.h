#pragma once
// How a pulled copy of a transaction meets the copy this device holds: the
// stamps decide, unless both copies say the same thing. A local attachment the
// pulled copy lacks makes them differ, and is dropped when the pulled copy wins.
#include <vector>

#include "domain/records/tx.h"
#include "domain/sync/sync_merge.h"

namespace voma {

struct PulledTxMerge {
  SyncTxPull action = SyncTxPull::apply;
  std::vector<TxFile> droppedFiles;  // the local copy's attachments the pulled copy lacks
};

// pending: an unpushed local change of the transaction is kept by this pull.
PulledTxMerge mergeWithLocal(const Tx& local, const Tx& pulled, bool pending);

}  // namespace voma
