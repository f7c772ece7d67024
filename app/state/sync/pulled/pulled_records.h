#pragma once
// Routes each pulled record to the applier of its kind.
#include <memory>
#include <vector>

#include "state/sync/pulled/pulled_applier.h"

namespace voma {

class PulledRecords {
 public:
  PulledRecords();
  QCoro::Task<void> apply(const Json& record, PulledContext& context);

 private:
  std::vector<std::unique_ptr<PulledApplier>> appliers_;
};

}  // namespace voma
