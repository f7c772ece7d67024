#pragma once
// What a pull does with each opened record another device wrote. The dispatcher
// (`PulledRecords`) hands a record to the applier that takes its kind; appliers
// change the state through the open pull batch and queue what must be pushed back.
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/json_fwd.h"
#include "state/sync/pulled/pulled_state.h"

namespace voma {

class PullBatchWriter;

// One record's surroundings: whose book, which device wrote it (as the server
// names it: never proof of a right), whether this is the book's join pull, and the
// coordination's batch and queue.
struct PulledContext {
  PulledState state;
  PullBatchWriter& batch;
  std::string bookId;
  std::string writerDevice;
  bool joinPull = false;
  // Queues keys of the book as a repair after the pull (a newer local copy);
  // made once for the whole pull, not for each record.
  const std::function<void(const std::vector<std::string>& keys)>& queueRemote;
};

class PulledApplier {
 public:
  virtual ~PulledApplier() = default;
  virtual bool takes(std::string_view kind) const = 0;
  // The record is lent for the call: the pull frees it with its page, off the UI thread.
  virtual QCoro::Task<void> apply(const Json& record, PulledContext& context) = 0;
};

// Transactions, voids and documents.
std::unique_ptr<PulledApplier> makePulledEntries();
// The book's header and face, cover, accounts, catalog, owners and access lists.
std::unique_ptr<PulledApplier> makePulledFace();

}  // namespace voma
