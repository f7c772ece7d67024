// Book keys: which slot holds a book's key, and when a new one may be made. A key
// is only ever made for a book that has nothing sealed yet; a slot that does not
// open, or rows without a slot, mean the key is lost to this device, and making a
// new one would leave those rows unreadable for good.
#include <QDebug>

#include "domain/crypto/secret_store.h"
#include "domain/sync/sync_locked.h"
#include "state/app_state.h"
#include "state/profile/app_lock.h"

namespace voma {

SecretStore& AppState::secrets() const { return store_->secrets(); }

QCoro::Task<std::optional<Bytes>> AppState::loadStoredBmk_(std::string bookId) {
  if (!store_ || bookId.empty()) co_return std::nullopt;
  if (appLockOn()) {
    if (!appKey()) co_return std::nullopt;
    co_return co_await store_->loadAppWrap(bookId, *appKey());
  }
  co_return co_await store_->loadDeviceWrap(bookId);
}

QCoro::Task<bool> AppState::bookKeyLost_(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  const std::optional<std::string> slot = co_await secrets().read((appLockOn() ? "abmk_" : "bmk_") + bookId);
  alive.check();
  co_return (slot && !slot->empty()) || store_->hasBookRows(bookId);
}

bool AppState::bookStays_(const std::string& bookId) const {
  return bookById(bookId) && !droppingBooks_.contains(bookId) && !removalPendingFor(bookId);
}

QCoro::Task<std::optional<Bytes>> AppState::ensureBmk_(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  // A write that comes late for a book on its way out finds no key and stores nothing.
  if (droppingBooks_.contains(bookId)) co_return std::nullopt;
  if (const auto known = bmk_.find(bookId); known != bmk_.end()) {
    // A copy: the task's result would otherwise be moved out of the cache.
    std::optional<Bytes> cached = known->second;
    co_return cached;
  }
  if (isLocked() || !store_ || bookId.empty()) co_return std::nullopt;
  std::optional<Bytes> stored = co_await loadStoredBmk_(bookId);
  alive.check();
  if (droppingBooks_.contains(bookId)) co_return std::nullopt;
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
  // Only a book of the catalog gets a new key: a removed one would get its slot
  // back, and a row sealed with it would outlive the book.
  if (!bookStays_(bookId)) co_return std::nullopt;
  // The key is stored before anything is sealed with it.
  const Bytes fresh = BookCrypto::newBmk();
  const bool underAppKey = appLockOn();
  if (underAppKey) {
    co_await store_->saveAppWrap(bookId, *appKey(), fresh);
    alive.check();
  } else {
    co_await store_->saveDeviceWrap(bookId, fresh);
    alive.check();
  }
  if (!bookStays_(bookId)) {
    // Removed while the slot was being written: the slot goes again.
    if (underAppKey) {
      co_await store_->deleteAppWrap(bookId);
    } else {
      co_await store_->deleteDeviceWrap(bookId);
    }
    co_return std::nullopt;
  }
  bmk_[bookId] = fresh;
  std::optional<Bytes> made = fresh;
  co_return made;
}

// ---- the books' own PIN locks ------------------------------------------------

void AppState::loadLocks_() {
  pinLocks_.read(*prefs_);
  appLock_->load();
}

QCoro::Task<> AppState::persistLocks_() {
  pinLocks_.write(*prefs_);
  co_return;
}

}  // namespace voma
