/*
 * Creates the process's one ShareTargets on first use and returns that same object afterwards.
 */
#include "features/compose/share_targets.h"

namespace voma {

ShareTargets& ShareTargets::instance() {
  static ShareTargets targets;
  return targets;
}

}  // namespace voma
