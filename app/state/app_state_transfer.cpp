// What the saved clouds, re-keying, book transfers and attachment checks
// (state/transfer/) reach of the core.
#include "state/app_state.h"
#include "state/state_hosts.h"

namespace voma {

TransferState AppState::transferState() {
  return {*hosts_, *hosts_, *members_, *catalog_, *opening_, *ledger_, *profile_, *appLock_};
}

}  // namespace voma
