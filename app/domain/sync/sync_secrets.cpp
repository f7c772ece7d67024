/*
 * Keeps the sync client's entries in the key store, plain or sealed under the app key. Writes of
 * the device identity and of book states go through writeSecret, which chooses the form by lock_,
 * while protectKey and unprotectKey convert entries already stored and skip those that have the
 * wanted form. Book entries get their names from syncBookEntry, so a bad id stops a call before
 * the store is touched. lock_ is the copy handed over at construction, so an instance goes on
 * answering by that lock state.
 */
#include "domain/sync/sync_secrets.h"

#include <QDebug>

#include "domain/common/json.h"
#include "domain/common/json_many_keys.h"
#include "domain/crypto/app_lock_secrets.h"
#include "domain/crypto/secret_store.h"
#include "domain/sync/on_worker.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_state_reading.h"
#include "domain/sync/sync_transport.h"

namespace voma {
// The id becomes part of a store key, so it is checked first: "b1" gives "voma_sync_book_b1",
// while an empty id throws.
std::string syncBookEntry(const std::string& bookId) {
  if (!validSyncId(bookId)) throw CloudSyncException("invalid");
  return kSyncBookEntryPrefix + bookId;
}

SyncSecrets::SyncSecrets(std::shared_ptr<SecretStore> store, SyncAppLock lock)
    : store_(std::move(store)), lock_(std::move(lock)) {}

QCoro::Task<std::optional<std::string>> SyncSecrets::readSecret(std::string key) {
  const std::optional<std::string> raw = co_await store_->read(key);
  // An empty entry counts as missing, so openSyncSecret is not asked to open empty text.
  if (!raw || raw->empty()) co_return std::nullopt;
  co_return openSyncSecret(*raw, lock_.key, lock_.on);
}

QCoro::Task<void> SyncSecrets::writeSecret(std::string key, std::string text) {
  if (lock_.on) {
    // Thrown before the store is reached, so the entry keeps what it held.
    if (!lock_.key) throw SyncLocked();
    // A book's state runs to megabytes: sealed on a worker.
    QCoro::Task<std::string> sealing = onWorker<std::string>([text = std::move(text), appKey = *lock_.key]() mutable {
      std::string sealed = protectSyncSecret(text, appKey);
      // The worker holds its own copies of the plain text and the key, and the lambda is mutable
      // so that it can overwrite them. Wiping appKey leaves lock_.key as it was.
      wipeBytes(text);
      wipeBytes(appKey);
      return sealed;
    });
    std::string sealed = co_await std::move(sealing);
    co_await store_->write(std::move(key), std::move(sealed));
    co_return;
  }
  co_await store_->write(std::move(key), std::move(text));
}

// The identity of a stored entry as this lock state can read it; nothing when the
// entry is unreadable for good. Throws SyncLocked when the lock holds it now.
QCoro::Task<std::optional<SyncDevice>> SyncSecrets::storedDevice(std::string raw) {
  // The form of the stored text decides here, not lock_.on. While the lock is on but no app key is
  // at hand, a plain identity is still returned and left as stored, because writeSecret would
  // throw.
  if (isSyncSecretEnvelope(raw)) co_return syncDeviceFromText(openSyncSecret(raw, lock_.key, lock_.on));
  std::optional<SyncDevice> device = syncDeviceFromText(raw);
  // Left plain while the lock is on: sealed now, so that it is never plain again.
  if (device && lock_.on && lock_.key) {
    std::string key = kSyncDeviceEntry;
    std::string text = device->toText();
    co_await writeSecret(std::move(key), std::move(text));
  }
  co_return device;
}

// An identity that the lock holds leaves through SyncLocked and does not reach the minting below.
// Were that failure treated as unreadable, a new identity would overwrite a good one.
QCoro::Task<SyncDevice> SyncSecrets::device() {
  std::string entry = kSyncDeviceEntry;
  const std::optional<std::string> raw = co_await store_->read(entry);
  if (raw && !raw->empty()) {
    std::optional<SyncDevice> stored = co_await storedDevice(*raw);
    if (stored) co_return std::move(*stored);
    qDebug() << "voma sync: the stored device identity is unreadable; a new one is made";
  }
  SyncDevice minted = mintSyncDevice();
  std::string text = minted.toText();
  // Stored before it is returned, so a failed write does not hand out an identity that the next
  // call would not find.
  co_await writeSecret(std::move(entry), std::move(text));
  co_return minted;
}

QCoro::Task<DeviceCard> SyncSecrets::identity() {
  const SyncDevice own = co_await device();
  co_return own.card();
}

Json openSyncBookState(std::string_view stored, const SyncAppLock& lock) {
  // readSyncBookState passes empty text for a missing entry, which is no JSON and would not parse.
  if (stored.empty()) return Json::object();
  Json state = openSyncSecretManyKeys(stored, lock.key, lock.on);
  return state.is_object() ? std::move(state) : Json::object();
}

QCoro::Task<Json> SyncSecrets::bookState(std::string bookId) {
  co_return co_await readSyncBookState<Json>(*this, std::move(bookId), openSyncBookState);
}

QCoro::Task<std::optional<SecretText>> SyncSecrets::storedBookState(std::string bookId) {
  std::string entry = syncBookEntry(bookId);
  co_return co_await store_->readText(std::move(entry));
}

// The state lives in this coroutine's frame until the save ends, which keeps the reference passed
// on valid.
QCoro::Task<void> SyncSecrets::saveBook(std::string bookId, Json state) {
  co_await saveBookInPlace(std::move(bookId), state);
}

QCoro::Task<void> SyncSecrets::saveBookInPlace(std::string bookId, Json& state) {
  // Made before the state is written out, so a bad id fails without that work. The caller's state
  // must outlive the awaits below.
  std::string entry = syncBookEntry(bookId);
  std::string text = co_await dumpJsonKeeping(state);
  co_await writeSecret(std::move(entry), std::move(text));
}

QCoro::Task<void> SyncSecrets::forgetBook(std::string bookId) {
  std::string entry = syncBookEntry(bookId);
  co_await store_->remove(std::move(entry));
}

QCoro::Task<bool> SyncSecrets::isJoined(std::string bookId) {
  const Json state = co_await bookState(std::move(bookId));
  const auto joined = state.find("joined");
  // Just the JSON value true counts: a missing member, the number 1 or the text "true" all mean
  // not joined.
  co_return joined != state.end() && joined->is_boolean() && joined->get<bool>();
}

QCoro::Task<void> SyncSecrets::protectSecrets(std::vector<std::string> books) {
  if (!lock_.key) throw SyncLocked();
  std::vector<std::string> keys{kSyncDeviceEntry};
  // All names are built before the first entry is converted, so one bad id leaves every entry
  // unchanged.
  for (const std::string& book : books) keys.push_back(syncBookEntry(book));
  const Bytes lockKey = *lock_.key;
  for (std::string& key : keys) co_await protectKey(std::move(key), lockKey);
}

QCoro::Task<void> SyncSecrets::unprotectSecrets(std::vector<std::string> books) {
  if (!lock_.key) throw SyncLocked();
  std::vector<std::string> keys{kSyncDeviceEntry};
  for (const std::string& book : books) keys.push_back(syncBookEntry(book));
  const Bytes lockKey = *lock_.key;
  for (std::string& key : keys) co_await unprotectKey(std::move(key), lockKey);
}

QCoro::Task<void> SyncSecrets::protectKey(std::string key, Bytes lockKey) {
  const std::optional<std::string> raw = co_await store_->read(key);
  // An entry already sealed is skipped, since sealing it again would put one envelope inside
  // another. This also lets protectSecrets be run again after it stopped halfway.
  if (!raw || raw->empty() || isSyncSecretEnvelope(*raw)) co_return;
  std::string sealed = protectSyncSecret(*raw, lockKey);
  co_await store_->write(std::move(key), std::move(sealed));
}

QCoro::Task<void> SyncSecrets::unprotectKey(std::string key, Bytes lockKey) {
  const std::optional<std::string> raw = co_await store_->read(key);
  if (!raw || raw->empty() || !isSyncSecretEnvelope(*raw)) co_return;
  // Opened as if the lock were on, whatever lock_.on says, because a sealed entry read with the
  // lock off counts as held and throws SyncLocked.
  std::string plain = openSyncSecret(*raw, lockKey, true);
  co_await store_->write(std::move(key), std::move(plain));
}

}  // namespace voma
