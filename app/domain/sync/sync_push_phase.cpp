#include "domain/sync/sync_round_work.h"

namespace voma {

// Stand-in until the push phase is built: nothing is sent, every key stays queued.
QCoro::Task<SyncReport> runPushPhase(SyncRoundWork& work) { co_return work.fail("connect"); }

}  // namespace voma
