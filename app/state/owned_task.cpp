/*
 * Wraps work so that a gone owner fails the returned Pending instead of throwing here.
 */
#include "state/owned_task.h"

namespace voma {

Pending startOwned(LifeWatch owner, std::function<QCoro::Task<>()> work) {
  return Pending::start([owner = std::move(owner), work = std::move(work)]() -> QCoro::Task<> {
    owner.check();
    co_await work();
  });
}

}  // namespace voma
