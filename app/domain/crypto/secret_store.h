#pragma once
// The secure key store: text entries by name in the user's protected store.
// A missing entry and a store that cannot answer are different things: the first
// reads as nothing, the second throws SecretStoreError, so that no caller ever
// mistakes a locked or unreachable store for an empty one.
#include <QCoro/QCoroTask>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace voma {

struct SecretStoreError : std::runtime_error {
  // The code word of every store failure.
  SecretStoreError() : std::runtime_error("locked") {}
};

// An entry's text, handed over when the caller takes it: `take` may run on a
// worker, so that a large entry is copied and converted off the UI thread. It
// owns what it needs and is called once.
struct SecretText {
  std::size_t size = 0;  // the text's length, about its bytes
  std::function<std::string()> take;
};

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The entry's text, or nothing when there is no such entry.
  virtual QCoro::Task<std::optional<std::string>> read(std::string key) = 0;
  // The same, to be taken later.
  virtual QCoro::Task<std::optional<SecretText>> readText(std::string key) = 0;
  virtual QCoro::Task<void> write(std::string key, std::string value) = 0;
  // Removing a missing entry succeeds.
  virtual QCoro::Task<void> remove(std::string key) = 0;
  // Removes every entry this application wrote.
  virtual QCoro::Task<void> removeAll() = 0;
};

// The one store every component uses; the keychain store unless replaced (tests).
std::shared_ptr<SecretStore> vomaSecretStore();
// Replaces the process-wide store; nothing restores the keychain store.
void setVomaSecretStore(std::shared_ptr<SecretStore> store);

}  // namespace voma
