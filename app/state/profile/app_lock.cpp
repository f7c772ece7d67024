// Turning the app lock on and off, and its preference "app_lock".
#include <QDebug>
#include <exception>

#include "domain/common/json.h"
#include "domain/common/state_error.h"
#include "domain/crypto/app_lock_decision.h"
#include "domain/crypto/secret_store.h"
#include "domain/platform/platform_hardware_key.h"
#include "domain/sync/sync_secrets.h"
#include "domain/vault/book_store.h"
#include "state/preferences.h"
#include "state/profile/app_lock.h"
#include "state/profile/app_profile.h"
#include "state/profile/lock_preference.h"

namespace voma {

namespace {

const QString kAppLockPref = QStringLiteral("app_lock");

// The sync client's secrets seen through the state's store, under the app key.
SyncSecrets appLockSyncSecrets(SecretStore& store, const Bytes& appKey) {
  return SyncSecrets(std::shared_ptr<SecretStore>(std::shared_ptr<void>(), &store), SyncAppLock{true, appKey});
}

std::vector<std::string> appLockBookIds(const std::vector<Book>& books) {
  std::vector<std::string> ids;
  for (const Book& book : books) ids.push_back(book.id);
  return ids;
}

}  // namespace

AppLock::AppLock(StateCore& core, KeyHost& host, AppProfile& profile) : core_(core), host_(host), profile_(profile) {}

AppLock::~AppLock() { lifetime_.end(); }

// ---- the preference ------------------------------------------------------------

void AppLock::load() {
  const std::optional<Json> stored = readLockPreference(core_.preferences(), kAppLockPref);
  if (!stored) return;
  on = lockFlag(*stored, "on");
  destroy = lockFlag(*stored, "destroy");
  graceSec = 15;
  try {
    fails_ = lockInteger(*stored, "fails").value_or(0);
  } catch (const LockReadStop&) {
    return;
  }
  const auto grace = stored->find("grace");
  if (grace != stored->end() && grace->is_number_integer()) {
    graceSec = clampAppLockGrace(grace->get<std::int64_t>());
  }
}

QCoro::Task<> AppLock::persist() {
  Json value = Json::object();
  value["on"] = on;
  value["destroy"] = destroy;
  value["fails"] = fails_;
  value["grace"] = graceSec;
  writePreference(core_.preferences(), kAppLockPref, QString::fromStdString(value.dump()));
  co_return;
}

// ---- turning the lock on and off ---------------------------------------------

QCoro::Task<AppLockEnableResult> AppLock::enable() {
  const LifeWatch alive = lifetime_.watch();
  PlatformHardwareKey& hardware = PlatformHardwareKey::instance();
  if (!co_await hardware.available()) co_return AppLockEnableResult{std::nullopt, HardwareAuth::unavailable};
  alive.check();

  // Every book key is found before anything changes: a key whose slot exists but
  // does not open would otherwise be replaced and the book's rows lost.
  std::vector<std::pair<std::string, Bytes>> keys;
  for (const Book& book : host_.heldBooks()) {
    if (const auto known = host_.bookKeys().find(book.id); known != host_.bookKeys().end()) {
      keys.emplace_back(book.id, known->second);
      continue;
    }
    const std::optional<Bytes> stored = co_await host_.vault()->loadDeviceWrap(book.id);
    alive.check();
    if (stored) {
      keys.emplace_back(book.id, *stored);
      continue;
    }
    // A fresh key is only for a book with nothing to read: a slot that does not
    // open, or rows without a slot, mean the book's key is lost, not absent.
    const std::optional<std::string> slot = co_await secrets_().read("bmk_" + book.id);
    alive.check();
    if ((slot && !slot->empty()) || host_.vault()->revisionMarks(book.id) != RevisionMarks{}) {
      throw StateError("Could not open the key of book " + book.id);
    }
    keys.emplace_back(book.id, BookCrypto::randomBytes(32));
  }

  const Bytes appKey = BookCrypto::newBmk();
  const HardwareResult sealed = co_await hardware.seal(appKey);
  alive.check();
  if (sealed.status != HardwareAuth::ok || !sealed.packed) co_return AppLockEnableResult{std::nullopt, sealed.status};
  const std::string code = generateRecoveryCode();
  const std::string recoverySeal = sealRecovery(code, appKey);

  std::exception_ptr failure;
  try {
    co_await secrets_().write(kAppKeyHardwareEntry, *sealed.packed);
    alive.check();
    co_await secrets_().write(kAppKeyRecoveryEntry, recoverySeal);
    alive.check();
    for (const auto& [bookId, key] : keys) {
      co_await host_.vault()->saveAppWrap(bookId, appKey, key);
      alive.check();
    }
  } catch (...) {
    alive.check();
    failure = std::current_exception();
  }
  if (failure) {
    // Nothing was switched yet: the "bmk_" slots still hold every key.
    for (const auto& [bookId, key] : keys) {
      co_await host_.vault()->deleteAppWrap(bookId);
      alive.check();
    }
    co_await secrets_().remove(kAppKeyHardwareEntry);
    alive.check();
    co_await secrets_().remove(kAppKeyRecoveryEntry);
    alive.check();
    co_await hardware.destroy();
    alive.check();
    std::rethrow_exception(failure);
  }
  for (const auto& [bookId, key] : keys) host_.bookKeys()[bookId] = key;
  appKey_ = appKey;
  on = true;
  try {
    co_await appLockSyncSecrets(secrets_(), appKey).protectSecrets(appLockBookIds(host_.heldBooks()));
    alive.check();
  } catch (const std::exception& e) {
    // Left plain, the sync identity still reads while unlocked and is sealed at its next write.
    qWarning().noquote() << "voma lock: the sync secrets were not sealed:" << e.what();
  }
  try {
    co_await profile_.persist(true);
    alive.check();
  } catch (const std::exception& e) {
    // The seal under the device key still opens; the next profile change reseals it.
    qWarning().noquote() << "voma lock: the profile was not sealed again:" << e.what();
  }
  keyLost = false;
  keyToRebind_.reset();
  co_await persist();
  alive.check();
  for (const auto& [bookId, key] : keys) {
    co_await host_.vault()->deleteDeviceWrap(bookId);
    alive.check();
    co_await host_.vault()->deletePinCheck(bookId);
    alive.check();
  }
  co_await host_.dropBookPinLocks();
  alive.check();
  core_.notifyListeners();
  co_return AppLockEnableResult{code, HardwareAuth::ok};
}

QCoro::Task<bool> AppLock::disable() {
  const LifeWatch alive = lifetime_.watch();
  if (!on || !appKey_ || !host_.vault()) co_return false;
  beginUnlockAuth();
  std::vector<std::pair<std::string, Bytes>> moved;
  std::exception_ptr failure;
  try {
    for (const Book& book : host_.heldBooks()) {
      std::optional<Bytes> key;
      if (const auto known = host_.bookKeys().find(book.id); known != host_.bookKeys().end()) key = known->second;
      if (!key) key = co_await host_.vault()->loadAppWrap(book.id, *appKey_);
      alive.check();
      if (!key) continue;
      co_await host_.vault()->saveDeviceWrap(book.id, *key);
      alive.check();
      moved.emplace_back(book.id, *key);
    }
    // Sealed under the app key, the sync identity and the books' sync states would
    // not open once the key is gone: their grants would be lost with them.
    co_await appLockSyncSecrets(secrets_(), *appKey_).unprotectSecrets(appLockBookIds(host_.heldBooks()));
    alive.check();
    // Sealed under the app key the profile would not open once the key is gone.
    co_await profile_.persist(false);
    alive.check();
  } catch (...) {
    alive.check();
    failure = std::current_exception();
  }
  if (failure) {
    // The lock stays on: the "abmk_" slots are untouched, the copies go.
    for (const auto& [bookId, key] : moved) {
      co_await host_.vault()->deleteDeviceWrap(bookId);
      alive.check();
    }
    endUnlockAuth();
    std::rethrow_exception(failure);
  }
  co_await PlatformHardwareKey::instance().destroy();
  alive.check();
  appKey_.reset();
  keyToRebind_.reset();
  on = false;
  keyLost = false;
  fails_ = 0;
  disarm();
  co_await persist();
  alive.check();
  // Only now that the lock is off do the app-wrapped slots go.
  for (const auto& [bookId, key] : moved) {
    host_.bookKeys()[bookId] = key;
    co_await host_.vault()->deleteAppWrap(bookId);
    alive.check();
  }
  co_await secrets_().remove(kAppKeyHardwareEntry);
  alive.check();
  co_await secrets_().remove(kAppKeyRecoveryEntry);
  alive.check();
  core_.notifyListeners();
  endUnlockAuth();
  co_return true;
}

}  // namespace voma
