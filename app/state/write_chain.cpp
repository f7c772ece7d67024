/*
 * Each write waits for the previous tail to settle; the new tail absorbs its failure, while the
 * caller's Pending keeps it.
 */
#include "state/write_chain.h"

namespace voma {

Pending WriteChain::enqueue(std::function<QCoro::Task<>()> work) {
  const Pending previous = tail_;
  const Pending write = Pending::start([previous, work = std::move(work)]() -> QCoro::Task<> {
    co_await previous.settled();
    co_await work();
  });
  tail_ = Pending::start([write]() -> QCoro::Task<> { co_await write.settled(); });
  return write;
}

}  // namespace voma
