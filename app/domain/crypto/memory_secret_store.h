#pragma once
// A secure key store held in memory, for tests. It can be told to fail, like a
// locked or unreachable store would.
#include <map>

#include "domain/crypto/secret_store.h"

namespace voma {

class MemorySecretStore : public SecretStore {
 public:
  QCoro::Task<std::optional<std::string>> read(std::string key) override;
  QCoro::Task<void> write(std::string key, std::string value) override;
  QCoro::Task<void> remove(std::string key) override;
  QCoro::Task<void> removeAll() override;

  // While failing, every call throws SecretStoreError and nothing changes.
  void setFailing(bool failing) { failing_ = failing; }
  const std::map<std::string, std::string>& entries() const { return entries_; }

 private:
  void check() const;
  std::map<std::string, std::string> entries_;
  bool failing_ = false;
};

}  // namespace voma
