#pragma once
// The sync client's lasting secrets in the secure key store: the device identity
// ("voma_sync_device_v1") and one sync state per cloud book ("voma_sync_book_<id>"),
// kept as plain JSON text, or sealed under the app key while the app lock is on.
// While the lock holds them (locked, or sealed while the lock is off), reads and
// writes throw SyncLocked and nothing stored is discarded.
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/json_fwd.h"
#include "domain/crypto/book_crypto.h"
#include "domain/crypto/secret_store.h"
#include "domain/sync/sync_device.h"

namespace voma {

inline constexpr const char* kSyncDeviceEntry = "voma_sync_device_v1";
inline constexpr const char* kSyncBookEntryPrefix = "voma_sync_book_";

// The app lock as the sync client sees it: whether it is on, and the app key
// while the app is unlocked. The state hands it over as it is at each call.
struct SyncAppLock {
  bool on = false;
  std::optional<Bytes> key;
};

class SyncSecrets {
 public:
  SyncSecrets(std::shared_ptr<SecretStore> store, SyncAppLock lock);

  // The entry's plain text; nothing when it is missing or empty.
  QCoro::Task<std::optional<std::string>> readSecret(std::string key);
  // Sealed under the app key while the lock is on; SyncLocked while it is locked.
  QCoro::Task<void> writeSecret(std::string key, std::string text);

  // This device's identity. A new one is minted only when the entry is missing or
  // unreadable; a valid one kept plain while the lock is on and the app unlocked is
  // sealed again. An identity the lock holds throws SyncLocked.
  QCoro::Task<SyncDevice> device();
  QCoro::Task<DeviceCard> identity();

  // The book's sync state: {} for a missing or empty entry or JSON that is no
  // object; text that is not JSON throws. A book id that is no wire id throws
  // CloudSyncException("invalid").
  QCoro::Task<Json> bookState(std::string bookId);
  // The book's state as the store keeps it (sealed while the app lock is on), to
  // be taken on a worker; nothing for a missing entry.
  QCoro::Task<std::optional<SecretText>> storedBookState(std::string bookId);
  const SyncAppLock& lock() const { return lock_; }
  QCoro::Task<void> saveBook(std::string bookId, Json state);
  // The same without copying the state, which is handed back once written out.
  QCoro::Task<void> saveBookInPlace(std::string bookId, Json& state);
  QCoro::Task<void> forgetBook(std::string bookId);
  QCoro::Task<bool> isJoined(std::string bookId);

  // Seal, or open again, the device entry and the given books' entries under the
  // app key; SyncLocked before touching anything when there is no app key.
  QCoro::Task<void> protectSecrets(std::vector<std::string> books);
  QCoro::Task<void> unprotectSecrets(std::vector<std::string> books);

 private:
  QCoro::Task<void> protectKey(std::string key, Bytes lockKey);
  QCoro::Task<void> unprotectKey(std::string key, Bytes lockKey);
  QCoro::Task<std::optional<SyncDevice>> storedDevice(std::string raw);

  std::shared_ptr<SecretStore> store_;
  SyncAppLock lock_;
};

// A book's state opened from its stored text under the app lock as it is: {} for
// empty text or JSON that is no object; throws as SyncSecrets::bookState does.
Json openSyncBookState(std::string_view stored, const SyncAppLock& lock);

// The entry name of a book's sync state.
std::string syncBookEntry(const std::string& bookId);

}  // namespace voma
