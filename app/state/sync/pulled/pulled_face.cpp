#include "state/sync/pulled/pulled_applier.h"

#include "domain/common/json.h"

namespace voma {

namespace {

// Takes nothing yet: records of these kinds are only counted by the pull.
class PulledFaceStandIn : public PulledApplier {
 public:
  bool takes(std::string_view) const override { return false; }
  QCoro::Task<void> apply(Json, PulledContext&) override { co_return; }
};

}  // namespace

std::unique_ptr<PulledApplier> makePulledFace() { return std::make_unique<PulledFaceStandIn>(); }

}  // namespace voma
