/*
 * Holds the process-wide instance and empties each slot a leaving editor still fills, asking the
 * intake again only if one was emptied.
 */
#include "state/incoming/share_targets.h"

namespace voma {

ShareTargets& ShareTargets::instance() {
  static ShareTargets targets;
  return targets;
}

void ShareTargets::withdraw(const ShareReceiver* receiver) {
  bool was = false;
  if (compose == receiver) {
    compose = nullptr;
    was = true;
  }
  if (ai == receiver) {
    ai = nullptr;
    was = true;
  }
  if (was) askAgain();
}

}  // namespace voma
