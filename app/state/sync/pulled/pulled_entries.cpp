#include "state/sync/pulled/pulled_applier.h"

#include "domain/common/json.h"

namespace voma {

namespace {

// Takes nothing yet: records of these kinds are only counted by the pull.
class PulledEntriesStandIn : public PulledApplier {
 public:
  bool takes(std::string_view) const override { return false; }
  QCoro::Task<void> apply(Json, PulledContext&) override { co_return; }
};

}  // namespace

std::unique_ptr<PulledApplier> makePulledEntries() { return std::make_unique<PulledEntriesStandIn>(); }

}  // namespace voma
