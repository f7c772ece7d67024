#pragma once
// A secure key store held in memory, for tests. It can be told to fail, like a
// locked or unreachable store would.
#include <map>
#include <memory>

#include "domain/crypto/secret_store.h"

namespace voma {

class MemorySecretStore : public SecretStore {
 public:
  QCoro::Task<std::optional<std::string>> read(std::string key) override;
  QCoro::Task<std::optional<SecretText>> readText(std::string key) override;
  QCoro::Task<void> write(std::string key, std::string value) override;
  QCoro::Task<void> remove(std::string key) override;
  QCoro::Task<void> removeAll() override;

  // While failing, every call throws SecretStoreError and nothing changes.
  void setFailing(bool failing) { failing_ = failing; }
  // A copy of the entries as they are now.
  std::map<std::string, std::string> entries() const;

 private:
  void check() const;
  // Shared with the texts handed over, which copy them wherever they are taken.
  std::map<std::string, std::shared_ptr<const std::string>> entries_;
  bool failing_ = false;
};

}  // namespace voma
