#include "state/book_keys.h"

#include <QDebug>

#include "domain/crypto/secret_store.h"
#include "domain/sync/sync_locked.h"
#include "domain/vault/book_store.h"

namespace voma {

QCoro::Task<std::optional<Bytes>> BookKeys::loadStored(std::string bookId) {
  BookStore* store = needs_.store();
  if (!store || bookId.empty()) co_return std::nullopt;
  if (needs_.appLockOn()) {
    const std::optional<Bytes>& appKey = needs_.appKey();
    if (!appKey) co_return std::nullopt;
    co_return co_await store->loadAppWrap(bookId, *appKey);
  }
  co_return co_await store->loadDeviceWrap(bookId);
}

QCoro::Task<bool> BookKeys::lost(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  const std::optional<std::string> slot =
      co_await needs_.store()->secrets().read((needs_.appLockOn() ? "abmk_" : "bmk_") + bookId);
  alive.check();
  co_return (slot && !slot->empty()) || needs_.store()->hasBookRows(bookId);
}

QCoro::Task<std::optional<Bytes>> BookKeys::ensure(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  // A write that comes late for a book on its way out finds no key and stores nothing.
  if (needs_.dropping(bookId)) co_return std::nullopt;
  if (const auto known = inMemory_.find(bookId); known != inMemory_.end()) {
    // A copy: the task's result would otherwise be moved out of the cache.
    std::optional<Bytes> cached = known->second;
    co_return cached;
  }
  if (needs_.locked() || !needs_.store() || bookId.empty()) co_return std::nullopt;
  std::optional<Bytes> stored = co_await loadStored(bookId);
  alive.check();
  if (needs_.dropping(bookId)) co_return std::nullopt;
  if (stored) {
    inMemory_[bookId] = *stored;
    co_return stored;
  }
  const bool isLost = co_await lost(bookId);
  alive.check();
  if (isLost) {
    qWarning().noquote() << "voma keys: the key of book" << QString::fromStdString(bookId) << "does not open";
    throw SyncLocked();
  }
  // Only a book of the catalog gets a new key: a removed one would get its slot
  // back, and a row sealed with it would outlive the book.
  if (!needs_.stays(bookId)) co_return std::nullopt;
  // The key is stored before anything is sealed with it.
  const Bytes fresh = BookCrypto::newBmk();
  const bool underAppKey = needs_.appLockOn();
  if (underAppKey) {
    co_await needs_.store()->saveAppWrap(bookId, *needs_.appKey(), fresh);
    alive.check();
  } else {
    co_await needs_.store()->saveDeviceWrap(bookId, fresh);
    alive.check();
  }
  if (!needs_.stays(bookId)) {
    // Removed while the slot was being written: the slot goes again.
    if (underAppKey) {
      co_await needs_.store()->deleteAppWrap(bookId);
    } else {
      co_await needs_.store()->deleteDeviceWrap(bookId);
    }
    co_return std::nullopt;
  }
  inMemory_[bookId] = fresh;
  std::optional<Bytes> made = fresh;
  co_return made;
}

}  // namespace voma
