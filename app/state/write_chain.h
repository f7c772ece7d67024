#pragma once
// A serial chain of writes: each write starts after the one queued before it has
// finished, in request order, and a failed write never stops the writes behind it.
#include <functional>

#include "state/pending.h"

namespace voma {

class WriteChain {
 public:
  // Queues work behind the current tail. The result fails when this work fails;
  // the chain itself never carries the failure on.
  Pending enqueue(std::function<QCoro::Task<>()> work);

  // Completes when everything queued so far has completed; never fails.
  Pending tail() const { return tail_; }

 private:
  Pending tail_ = Pending::completed();
};

}  // namespace voma
