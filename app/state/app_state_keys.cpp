// Book keys: which slot holds a book's key, and when a new one may be made. A key
// is only ever made for a book that has nothing sealed yet; a slot that does not
// open, or rows without a slot, mean the key is lost to this device, and making a
// new one would leave those rows unreadable for good.
#include <QDebug>

#include "domain/crypto/secret_store.h"
#include "domain/sync/sync_locked.h"
#include "state/app_state.h"

namespace voma {

QCoro::Task<std::optional<Bytes>> AppState::loadStoredBmk_(std::string bookId) {
  if (!store_ || bookId.empty()) co_return std::nullopt;
  if (appLockOn) {
    if (!appKey_) co_return std::nullopt;
    co_return co_await store_->loadAppWrap(bookId, *appKey_);
  }
  co_return co_await store_->loadDeviceWrap(bookId);
}

QCoro::Task<bool> AppState::bookKeyLost_(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  const std::optional<std::string> slot = co_await secrets_().read((appLockOn ? "abmk_" : "bmk_") + bookId);
  alive.check();
  co_return (slot && !slot->empty()) || store_->hasBookRows(bookId);
}

QCoro::Task<std::optional<Bytes>> AppState::ensureBmk_(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  if (const auto known = bmk_.find(bookId); known != bmk_.end()) {
    // A copy: the task's result would otherwise be moved out of the cache.
    std::optional<Bytes> cached = known->second;
    co_return cached;
  }
  if (isLocked() || !store_ || bookId.empty()) co_return std::nullopt;
  std::optional<Bytes> stored = co_await loadStoredBmk_(bookId);
  alive.check();
  if (stored) {
    bmk_[bookId] = *stored;
    co_return stored;
  }
  const bool lost = co_await bookKeyLost_(bookId);
  alive.check();
  if (lost) {
    qWarning().noquote() << "voma keys: the key of book" << QString::fromStdString(bookId) << "does not open";
    throw SyncLocked();
  }
  // The key is stored before anything is sealed with it.
  const Bytes fresh = BookCrypto::newBmk();
  if (appLockOn) {
    co_await store_->saveAppWrap(bookId, *appKey_, fresh);
    alive.check();
  } else {
    co_await store_->saveDeviceWrap(bookId, fresh);
    alive.check();
  }
  bmk_[bookId] = fresh;
  std::optional<Bytes> made = fresh;
  co_return made;
}

}  // namespace voma
