#include "state/sync/pulled/pulled_records.h"

#include "domain/common/json.h"

namespace voma {

PulledRecords::PulledRecords() {
  appliers_.push_back(makePulledEntries());
  appliers_.push_back(makePulledFace());
}

QCoro::Task<void> PulledRecords::apply(Json record, PulledContext& context) {
  const std::string kind = record.value("kind", std::string());
  for (const auto& applier : appliers_) {
    if (applier->takes(kind)) {
      co_await applier->apply(std::move(record), context);
      co_return;
    }
  }
}

}  // namespace voma
