/*
 * Keeps named texts in a hash in memory; the coroutines await nothing, and writing under an
 * existing key replaces its text.
 */
#include "domain/secure_store.h"

namespace voma {

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
  const auto found = entries_.constFind(key);
  if (found == entries_.constEnd()) co_return std::nullopt;
  co_return *found;
}

QCoro::Task<void> MemorySecureStore::write(QString key, QString value) {
  entries_.insert(key, value);
  co_return;
}

QCoro::Task<void> MemorySecureStore::remove(QString key) {
  entries_.remove(key);
  co_return;
}

}  // namespace voma
