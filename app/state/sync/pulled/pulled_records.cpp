#include "state/sync/pulled/pulled_records.h"

#include "domain/common/json.h"

namespace voma {

PulledRecords::PulledRecords() {
  appliers_.push_back(makePulledEntries());
  appliers_.push_back(makePulledFace());
}

// Kinds this version does not know are passed over: a newer peer's records must
// not stop the pull, nor may a record without a readable kind.
QCoro::Task<void> PulledRecords::apply(const Json& record, PulledContext& context) {
  if (!record.is_object()) co_return;
  const auto kind = record.find("kind");
  if (kind == record.end() || !kind->is_string()) co_return;
  const std::string name = kind->get<std::string>();
  for (const auto& applier : appliers_) {
    if (applier->takes(name)) {
      co_await applier->apply(record, context);
      co_return;
    }
  }
}

}  // namespace voma
