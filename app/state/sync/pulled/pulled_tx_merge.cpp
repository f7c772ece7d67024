/*
 * Compares two copies of a transaction by attachments and content, then lets syncTxPull choose the
 * action.
 */
#include "state/sync/pulled/pulled_tx_merge.h"

#include <algorithm>

namespace voma {

PulledTxMerge mergeWithLocal(const Tx& local, const Tx& pulled, bool pending) {
  PulledTxMerge merge;
  for (const TxFile& file : local.files) {
    const bool kept = std::any_of(pulled.files.begin(), pulled.files.end(),
                                  [&](const TxFile& each) { return each.id == file.id; });
    if (!kept) merge.droppedFiles.push_back(file);
  }
  // A local attachment missing from the pulled copy rules out "same" before the contents are
  // compared.
  const bool same = merge.droppedFiles.empty() && local.sameContent(pulled);
  merge.action = syncTxPull(pulled.at, local.at, pending, same);
  return merge;
}

}  // namespace voma
