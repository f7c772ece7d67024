#pragma once
// The secure key store: named secret texts kept by the platform (the system
// keychain in the program, memory in tests). Never a plain file.
#include <QHash>
#include <QString>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace voma {

// The platform store refused an operation; its text never carries the secret.
struct SecureStoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SecureStore {
 public:
  SecureStore() = default;
  SecureStore(const SecureStore&) = delete;
  SecureStore& operator=(const SecureStore&) = delete;
  virtual ~SecureStore() = default;

  // The entry's text, or none when there is no such entry.
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  virtual QCoro::Task<void> write(QString key, QString value) = 0;
  // Removing a missing entry is not an error.
  virtual QCoro::Task<void> remove(QString key) = 0;
};

// Entries in memory only, for tests and for a run without a platform store.
class MemorySecureStore final : public SecureStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;

  const QHash<QString, QString>& entries() const { return entries_; }

 private:
  QHash<QString, QString> entries_;
};

}  // namespace voma
