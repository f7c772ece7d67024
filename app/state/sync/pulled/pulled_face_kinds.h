#pragma once
// One applier per kind of the book's configuration records; `makePulledFace`
// routes each record to its own.
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "domain/common/json_fwd.h"
#include "state/sync/pulled/pulled_applier.h"

namespace voma {

// What the appliers keep between records of the process.
struct FaceMemory {
  // Books whose catalog this device has seen: their access lists no longer
  // carry tables into the merge.
  std::set<std::string> catalogSeen;
  // The bucket ids whose keys this device holds in a book; none when not known.
  std::function<std::optional<std::set<std::string>>(const std::string& bookId)> keyedBuckets;
};

void applyPulledCatalog(PulledContext& context, const Json& record, FaceMemory& memory);
void applyPulledHeader(PulledContext& context, const Json& record);
void applyPulledAccount(PulledContext& context, const Json& record);
void applyPulledOwners(PulledContext& context, const Json& record);
void applyPulledAcl(PulledContext& context, const Json& record, const FaceMemory& memory);
QCoro::Task<void> applyPulledCover(PulledContext& context, Json record);

}  // namespace voma
