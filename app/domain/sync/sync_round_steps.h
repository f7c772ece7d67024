#pragma once
// The common steps of a sync round before its phase, each ending the call with a
// report when it stops, or nothing when the round goes on.
#include <QCoro/QCoroTask>

#include <optional>

#include "domain/sync/sync_round_work.h"

namespace voma {

// Puts a book this device has not joined on the server (created, joined, or found
// there already), and registers its first buckets when it was created.
QCoro::Task<std::optional<SyncReport>> placeBookOnServer(SyncRoundWork& work);

// Document buckets (push only), the grants merge, key requests and the owner note.
QCoro::Task<std::optional<SyncReport>> settleBookKeys(SyncRoundWork& work);

// Registers the member devices the push phase hands over; the first refusal is
// kept in the work.
QCoro::Task<void> registerMembers(SyncRoundWork& work);

// A pull refused as forbidden in a joined book: whether the server confirms this
// device is gone (its grants answer 404, or the device list lacks it).
QCoro::Task<bool> confirmRemoved(SyncRoundWork& work);

}  // namespace voma
