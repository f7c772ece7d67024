#pragma once
// The secure key store on the system keychain (QtKeychain), with the insecure
// plain-file fallback turned off. The keychain cannot list entries, so the store
// keeps an index of the names it wrote, under an entry of its own, so that
// removeAll can delete everything of ours and nothing else.
#include <QString>

#include <set>

#include "domain/common/lifetime.h"
#include "domain/crypto/secret_store.h"

namespace voma {

class KeychainSecretStore : public SecretStore {
 public:
  explicit KeychainSecretStore(QString service = QStringLiteral("voma"));
  ~KeychainSecretStore() override;

  QCoro::Task<std::optional<std::string>> read(std::string key) override;
  QCoro::Task<std::optional<SecretText>> readText(std::string key) override;
  QCoro::Task<void> write(std::string key, std::string value) override;
  QCoro::Task<void> remove(std::string key) override;
  QCoro::Task<void> removeAll() override;

 private:
  QCoro::Task<std::optional<std::string>> readEntry_(std::string key);
  QCoro::Task<void> writeEntry_(std::string key, std::string value);
  QCoro::Task<void> deleteEntry_(std::string key);
  QCoro::Task<void> loadIndex_();
  QCoro::Task<void> saveIndex_();

  QString service_;
  std::set<std::string> index_;
  bool indexLoaded_ = false;
  Lifetime lifetime_;
};

}  // namespace voma
