#pragma once
// Work that belongs to an owner holding a Lifetime (domain/common/lifetime.h).
// It starts only while its owner lives; when the owner ends while the work is
// suspended, the work unwinds with OwnerGone, which nobody reports as a failure.
#include <functional>

#include "domain/common/lifetime.h"
#include "state/pending.h"

namespace voma {

// Starts the work now, or never when the owner has already ended. The result
// fails with OwnerGone when the work found its owner gone.
Pending startOwned(LifeWatch owner, std::function<QCoro::Task<>()> work);

}  // namespace voma
