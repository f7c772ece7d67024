#include "state/catalog/book_catalog.h"

#include "state/owned_task.h"

namespace voma {

BookCatalog::BookCatalog(StateCore& core, BookHolding& holding, BookMembers& members)
    : core_(core), holding_(holding), members_(members) {}

BookCatalog::~BookCatalog() {
  lifetime_.end();
  // Coroutines waiting for a removal notice resume now and unwind with OwnerGone,
  // instead of waiting for ever with their frames.
  for (auto& [bookId, waiter] : removalWaiters_) waiter.complete();
}

Pending BookCatalog::startTask_(std::function<QCoro::Task<>(LifeWatch alive)> work) {
  const LifeWatch alive = lifetime_.watch();
  return startOwned(alive, [alive, work = std::move(work)]() { return work(alive); });
}

}  // namespace voma
