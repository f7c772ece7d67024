/*
 * Keeps each entry as a shared pointer to constant text, so that writing replaces the pointer and
 * leaves text already handed out unaltered. Every store operation calls check first, and a failing
 * store throws before the map is touched; entries skips that check and works either way.
 */
#include "domain/crypto/memory_secret_store.h"

namespace voma {

std::map<std::string, std::string> MemorySecretStore::entries() const {
  std::map<std::string, std::string> copied;
  for (const auto& [key, text] : entries_) copied.emplace(key, *text);
  return copied;
}

void MemorySecretStore::check() const {
  if (failing_) throw SecretStoreError();
}

QCoro::Task<std::optional<std::string>> MemorySecretStore::read(std::string key) {
  check();
  const auto it = entries_.find(key);
  if (it == entries_.end()) co_return std::nullopt;
  // A copy made here: QCoro moves from any other lvalue handed to co_return.
  co_return std::optional<std::string>(*it->second);
}

QCoro::Task<std::optional<SecretText>> MemorySecretStore::readText(std::string key) {
  check();
  const auto it = entries_.find(key);
  if (it == entries_.end()) co_return std::nullopt;
  // Holding the pointer keeps this text alive: after readText on "a", a write of "b" leaves take
  // still giving "a".
  std::shared_ptr<const std::string> held = it->second;
  const std::size_t size = held->size();
  co_return SecretText{size, [held] { return *held; }};
}

QCoro::Task<void> MemorySecretStore::write(std::string key, std::string value) {
  check();
  entries_[key] = std::make_shared<const std::string>(std::move(value));
  co_return;
}

QCoro::Task<void> MemorySecretStore::remove(std::string key) {
  check();
  entries_.erase(key);
  co_return;
}

QCoro::Task<void> MemorySecretStore::removeAll() {
  check();
  entries_.clear();
  co_return;
}

}  // namespace voma
