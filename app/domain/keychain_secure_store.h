#pragma once
// The secure key store backed by the system keychain (QtKeychain).
#include "domain/secure_store.h"

namespace voma {

class KeychainSecureStore final : public SecureStore {
 public:
  // Entries are kept under one service name, so that one delete-all finds them.
  explicit KeychainSecureStore(QString service = QStringLiteral("voma"));

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;

 private:
  QString service_;
};

}  // namespace voma
