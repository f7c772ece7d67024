// What the saved clouds, re-keying, book transfers and attachment checks
// (state/transfer/) reach of the core.
#include "state/app_state.h"

namespace voma {

TransferState AppState::transferState() {
  return {*this, *this, *members_, *catalog_, *opening_, *ledger_, *profile_, *appLock_};
}

PerBookMemory AppState::perBookMemory() {
  return {bmk_, revConfig_, revLedger_, persistTail_, loaded_, modeKnown_, joinedBooks_,
          pinOn_, bookBio_, bookGraceSec_, bookDestroyOnFail_, bookFailCount_, bookLockUntil_};
}

}  // namespace voma
