#pragma once
// What joining a book reaches of the core besides StateCore and OpeningHost: the
// book's first sync round, and the cloud client held across a request.
#include <QCoro/QCoroTask>
#include <memory>
#include <string>

#include "state/sync_status.h"

namespace voma {

class CloudSync;

class JoinHost {
 public:
  // Runs (or joins) the sync of a book; "connect" when nothing can run it.
  virtual QCoro::Task<SyncRunOutcome> syncBook(std::string bookId) = 0;
  // Shared, so that a request in flight keeps the client it was sent through.
  virtual std::shared_ptr<CloudSync> sharedCloud() const = 0;

 protected:
  ~JoinHost() = default;
};

}  // namespace voma
