#include "domain/sync/sync_round_work.h"

namespace voma {

// Stand-in until the pull phase is built: nothing is read.
QCoro::Task<SyncReport> runPullPhase(SyncRoundWork& work) { co_return work.fail("connect"); }

}  // namespace voma
