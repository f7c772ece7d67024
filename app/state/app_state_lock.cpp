// The app lock: which key slot holds a book key when, turning the lock on and
// off, locking after a grace period in the background, unlocking, recovery,
// rebinding, the wipe, and the preferences "app_lock" and "book_locks".
#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "domain/sync/sync_secrets.h"
#include "domain/crypto/app_lock_decision.h"
#include "domain/crypto/app_lock_secrets.h"
#include "domain/common/json.h"
#include "domain/platform/platform_hardware_key.h"
#include "domain/crypto/secret_store.h"
#include "domain/common/state_error.h"
#include "state/app_state.h"
#include "state/preferences.h"

namespace voma {

namespace {

const QString kAppLockPref = QStringLiteral("app_lock");
const QString kBookLocksPref = QStringLiteral("book_locks");

std::optional<Json> readObjectPref(QSettings& prefs, const QString& key) {
  const std::optional<std::string> text = readPreferenceText(prefs, key);
  if (!text || text->empty()) return std::nullopt;
  Json value = Json::parse(*text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

// The sync client's secrets seen through the state's store, under the app key.
SyncSecrets syncSecretsUnder(SecretStore& store, const Bytes& appKey) {
  return SyncSecrets(std::shared_ptr<SecretStore>(std::shared_ptr<void>(), &store), SyncAppLock{true, appKey});
}

std::vector<std::string> bookIdsOf(const std::vector<Book>& books) {
  std::vector<std::string> ids;
  for (const Book& book : books) ids.push_back(book.id);
  return ids;
}

bool isTrue(const Json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// A present value of another kind than an integer ends the reading.
struct StopReading {};

std::optional<std::int64_t> readInteger(const Json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_number_integer()) throw StopReading{};
  return it->get<std::int64_t>();
}

std::shared_ptr<void> startQtTimer(std::int64_t seconds, std::function<void()> fire) {
  auto timer = std::make_shared<QTimer>();
  timer->setSingleShot(true);
  QObject::connect(timer.get(), &QTimer::timeout, std::move(fire));
  timer->start(static_cast<int>(seconds * 1000));
  return timer;
}

}  // namespace

SecretStore& AppState::secrets_() const { return store_->secrets(); }

// ---- preferences -------------------------------------------------------------

void AppState::loadLocks_() {
  readBookLocks_();
  readAppLock_();
}

void AppState::readBookLocks_() {
  const std::optional<Json> stored = readObjectPref(*prefs_, kBookLocksPref);
  if (!stored) return;
  pinOn_.clear();
  bookBio_.clear();
  bookGraceSec_.clear();
  bookDestroyOnFail_.clear();
  bookFailCount_.clear();
  bookLockUntil_.clear();
  try {
    for (const auto& [id, entry] : stored->items()) {
      if (!entry.is_object()) continue;
      if (isTrue(entry, "on")) pinOn_.push_back(id);
      if (isTrue(entry, "bio")) bookBio_[id] = true;
      if (const auto grace = readInteger(entry, "grace"); grace && *grace > 0) bookGraceSec_[id] = *grace;
      if (isTrue(entry, "destroy")) bookDestroyOnFail_[id] = true;
      if (const auto fails = readInteger(entry, "fails"); fails && *fails > 0) bookFailCount_[id] = *fails;
      if (const auto until = readInteger(entry, "until"); until && *until >= 1) bookLockUntil_[id] = *until;
    }
  } catch (const StopReading&) {
  }
}

void AppState::readAppLock_() {
  const std::optional<Json> stored = readObjectPref(*prefs_, kAppLockPref);
  if (!stored) return;
  appLockOn = isTrue(*stored, "on");
  appLockDestroy = isTrue(*stored, "destroy");
  appLockGraceSec = 15;
  try {
    appLockFails_ = readInteger(*stored, "fails").value_or(0);
  } catch (const StopReading&) {
    return;
  }
  const auto grace = stored->find("grace");
  if (grace != stored->end() && grace->is_number_integer()) {
    appLockGraceSec = clampAppLockGrace(grace->get<std::int64_t>());
  }
}

QCoro::Task<> AppState::persistAppLock_() {
  Json value = Json::object();
  value["on"] = appLockOn;
  value["destroy"] = appLockDestroy;
  value["fails"] = appLockFails_;
  value["grace"] = appLockGraceSec;
  writePreference(*prefs_, kAppLockPref, QString::fromStdString(value.dump()));
  co_return;
}

QCoro::Task<> AppState::persistLocks_() {
  std::vector<std::string> order = pinOn_;
  const auto addKeys = [&](const auto& map) {
    for (const auto& [id, value] : map) {
      if (std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);
    }
  };
  addKeys(bookBio_);
  addKeys(bookGraceSec_);
  addKeys(bookDestroyOnFail_);
  addKeys(bookFailCount_);
  addKeys(bookLockUntil_);
  const auto valueOr = [](const auto& map, const std::string& id, auto fallback) {
    const auto it = map.find(id);
    return it == map.end() ? fallback : it->second;
  };
  Json all = Json::object();
  for (const std::string& id : order) {
    BookLockValues values;
    values.on = std::find(pinOn_.begin(), pinOn_.end(), id) != pinOn_.end();
    values.bio = valueOr(bookBio_, id, false);
    values.grace = valueOr(bookGraceSec_, id, std::int64_t{0});
    values.destroy = valueOr(bookDestroyOnFail_, id, false);
    values.fails = valueOr(bookFailCount_, id, std::int64_t{0});
    values.until = valueOr(bookLockUntil_, id, std::int64_t{0});
    all[id] = bookLockEntry(values);
  }
  // No entry reads the same as an empty object: nothing is left behind.
  if (all.empty()) {
    removePreference(*prefs_, kBookLocksPref);
  } else {
    writePreference(*prefs_, kBookLocksPref, QString::fromStdString(all.dump()));
  }
  co_return;
}

// ---- turning the lock on and off ---------------------------------------------

QCoro::Task<AppLockEnableResult> AppState::enableAppLock() {
  const LifeWatch alive = lifetime_.watch();
  PlatformHardwareKey& hardware = PlatformHardwareKey::instance();
  if (!co_await hardware.available()) co_return AppLockEnableResult{std::nullopt, HardwareAuth::unavailable};
  alive.check();

  // Every book key is found before anything changes: a key whose slot exists but
  // does not open would otherwise be replaced and the book's rows lost.
  std::vector<std::pair<std::string, Bytes>> keys;
  for (const Book& book : books) {
    if (const auto known = bmk_.find(book.id); known != bmk_.end()) {
      keys.emplace_back(book.id, known->second);
      continue;
    }
    const std::optional<Bytes> stored = co_await store_->loadDeviceWrap(book.id);
    alive.check();
    if (stored) {
      keys.emplace_back(book.id, *stored);
      continue;
    }
    // A fresh key is only for a book with nothing to read: a slot that does not
    // open, or rows without a slot, mean the book's key is lost, not absent.
    const std::optional<std::string> slot = co_await secrets_().read("bmk_" + book.id);
    alive.check();
    if ((slot && !slot->empty()) || store_->revisionMarks(book.id) != RevisionMarks{}) {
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
      co_await store_->saveAppWrap(bookId, appKey, key);
      alive.check();
    }
  } catch (...) {
    alive.check();
    failure = std::current_exception();
  }
  if (failure) {
    // Nothing was switched yet: the "bmk_" slots still hold every key.
    for (const auto& [bookId, key] : keys) {
      co_await store_->deleteAppWrap(bookId);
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
  for (const auto& [bookId, key] : keys) bmk_[bookId] = key;
  appKey_ = appKey;
  appLockOn = true;
  try {
    co_await syncSecretsUnder(secrets_(), appKey).protectSecrets(bookIdsOf(books));
    alive.check();
  } catch (const std::exception& e) {
    // Left plain, the sync identity still reads while unlocked and is sealed at its next write.
    qWarning().noquote() << "voma lock: the sync secrets were not sealed:" << e.what();
  }
  try {
    co_await persistLocalProfile_(true);
    alive.check();
  } catch (const std::exception& e) {
    // The seal under the device key still opens; the next profile change reseals it.
    qWarning().noquote() << "voma lock: the profile was not sealed again:" << e.what();
  }
  appKeyLost = false;
  keyToRebind_.reset();
  co_await persistAppLock_();
  alive.check();
  for (const auto& [bookId, key] : keys) {
    co_await store_->deleteDeviceWrap(bookId);
    alive.check();
    co_await store_->deletePinCheck(bookId);
    alive.check();
  }
  pinOn_.clear();
  bookBio_.clear();
  bookGraceSec_.clear();
  co_await persistLocks_();
  alive.check();
  notifyListeners();
  co_return AppLockEnableResult{code, HardwareAuth::ok};
}

QCoro::Task<bool> AppState::disableAppLock() {
  const LifeWatch alive = lifetime_.watch();
  if (!appLockOn || !appKey_ || !store_) co_return false;
  beginUnlockAuth();
  std::vector<std::pair<std::string, Bytes>> moved;
  std::exception_ptr failure;
  try {
    for (const Book& book : books) {
      std::optional<Bytes> key;
      if (const auto known = bmk_.find(book.id); known != bmk_.end()) key = known->second;
      if (!key) key = co_await store_->loadAppWrap(book.id, *appKey_);
      alive.check();
      if (!key) continue;
      co_await store_->saveDeviceWrap(book.id, *key);
      alive.check();
      moved.emplace_back(book.id, *key);
    }
    // Sealed under the app key, the sync identity and the books' sync states would
    // not open once the key is gone: their grants would be lost with them.
    co_await syncSecretsUnder(secrets_(), *appKey_).unprotectSecrets(bookIdsOf(books));
    alive.check();
    // Sealed under the app key the profile would not open once the key is gone.
    co_await persistLocalProfile_(false);
    alive.check();
  } catch (...) {
    alive.check();
    failure = std::current_exception();
  }
  if (failure) {
    // The lock stays on: the "abmk_" slots are untouched, the copies go.
    for (const auto& [bookId, key] : moved) {
      co_await store_->deleteDeviceWrap(bookId);
      alive.check();
    }
    endUnlockAuth();
    std::rethrow_exception(failure);
  }
  co_await PlatformHardwareKey::instance().destroy();
  alive.check();
  appKey_.reset();
  keyToRebind_.reset();
  appLockOn = false;
  appKeyLost = false;
  appLockFails_ = 0;
  disarmAppLock();
  co_await persistAppLock_();
  alive.check();
  // Only now that the lock is off do the app-wrapped slots go.
  for (const auto& [bookId, key] : moved) {
    bmk_[bookId] = key;
    co_await store_->deleteAppWrap(bookId);
    alive.check();
  }
  co_await secrets_().remove(kAppKeyHardwareEntry);
  alive.check();
  co_await secrets_().remove(kAppKeyRecoveryEntry);
  alive.check();
  notifyListeners();
  endUnlockAuth();
  co_return true;
}

// ---- locking in the background -------------------------------------------------

void AppState::armAppLock() {
  if (unlockAuthRunning_ || !appLockOn || isLocked() || appLockTimer_) return;
  if (appLockGraceSec == 0) {
    lockBooks();
    return;
  }
  if (!lockTimerStarter_) lockTimerStarter_ = startQtTimer;
  QPointer<AppState> self(this);
  appLockTimer_ = lockTimerStarter_(appLockGraceSec, [self] {
    if (!self) return;
    // Forgetting the handle may delete the timer that is calling us: keep it
    // alive until this call ends.
    const std::shared_ptr<void> firing = std::move(self->appLockTimer_);
    if (!self->inForeground()) self->lockBooks();
  });
}

void AppState::disarmAppLock() { appLockTimer_.reset(); }

AppState::WindowLife AppState::windowLifeOf(bool visible, bool minimised, bool active) {
  if (!visible) return WindowLife::hidden;
  if (minimised) return WindowLife::paused;
  return active ? WindowLife::resumed : WindowLife::inactive;
}

void AppState::windowLifeChanged(WindowLife life) {
  switch (life) {
    case WindowLife::resumed:
      setInForeground(true);
      disarmAppLock();
      return;
    case WindowLife::inactive:
      // Still in the foreground: focus may only have gone to another window.
      armAppLock();
      return;
    case WindowLife::paused:
    case WindowLife::hidden:
    case WindowLife::detached:
      setInForeground(false);
      armAppLock();
      return;
  }
}

void AppState::lockBooks() {
  if (unlockAuthRunning_ || !appLockOn || isLocked()) return;
  // Queued writes still need their book keys: they are written first.
  const Pending flush = flushPendingWrites();
  if (flush.isDone()) {
    lockNow_();
    return;
  }
  startTask_([this, flush](LifeWatch alive) -> QCoro::Task<> {
    co_await flush.settled();
    alive.check();
    if (!unlockAuthRunning_ && appLockOn && !isLocked()) lockNow_();
  });
}

void AppState::lockNow_() {
  appKey_.reset();
  sync_->cancelSyncTimers();
  disarmAppLock();
  clearProfileMemory_();
  bmk_.clear();
  releaseAllBooks_();
  notifyListeners();
}

// ---- unlocking, recovery and rebinding ---------------------------------------

QCoro::Task<HardwareAuth> AppState::unlockApp() {
  const LifeWatch alive = lifetime_.watch();
  if (!isLocked()) co_return HardwareAuth::ok;
  const std::optional<std::string> packed = co_await secrets_().read(kAppKeyHardwareEntry);
  alive.check();
  if (!packed || packed->empty()) {
    appKeyLost = true;
    notifyListeners();
    co_return HardwareAuth::invalidated;
  }
  beginUnlockAuth();
  HardwareResult opened;
  try {
    opened = co_await PlatformHardwareKey::instance().open(*packed);
    alive.check();
  } catch (...) {
    alive.check();
    endUnlockAuth();
    throw;
  }
  endUnlockAuth();
  if (opened.status == HardwareAuth::ok && opened.bytes) {
    co_await installAppKey_(*opened.bytes);
    alive.check();
    appLockFails_ = 0;
    co_await persistAppLock_();
    alive.check();
    co_return HardwareAuth::ok;
  }
  const AppLockEffect effect = appLockDecision(opened.status, appLockDestroy);
  if (effect == AppLockEffect::keyLost) appKeyLost = true;
  co_await persistAppLock_();
  alive.check();
  if (effect == AppLockEffect::wipe) {
    co_await wipeAppLock();
    alive.check();
  } else {
    notifyListeners();
  }
  co_return opened.status;
}

QCoro::Task<> AppState::installAppKey_(Bytes key) {
  const LifeWatch alive = lifetime_.watch();
  appKey_ = key;
  appKeyLost = false;
  for (const Book& book : books) {
    const std::optional<Bytes> bookKey = co_await store_->loadAppWrap(book.id, key);
    alive.check();
    if (bookKey) {
      bmk_[book.id] = *bookKey;
      co_await store_->deleteDeviceWrap(book.id);
      alive.check();
    }
  }
  co_await openSealedProfile_();
  alive.check();
  // The identity's secret opens with the app key: bind it now if start-up could not.
  co_await bindCloudIdentity_();
  alive.check();
  notifyListeners();
  if (!currentBookId.empty()) {
    armOpening_(currentBookId);
    const std::string bookId = currentBookId;
    startTask_([this, bookId](LifeWatch) { return openResident_(bookId); });
  }
}

QCoro::Task<bool> AppState::recoverAppLock(std::string code) {
  const LifeWatch alive = lifetime_.watch();
  const std::optional<std::string> seal = co_await secrets_().read(kAppKeyRecoveryEntry);
  alive.check();
  if (!seal || seal->empty()) co_return false;
  std::optional<Bytes> key = openRecovery(code, *seal);
  if (!key) co_return false;
  keyToRebind_ = std::move(key);
  notifyListeners();
  co_return true;
}

QCoro::Task<bool> AppState::rebindAppLock() {
  const LifeWatch alive = lifetime_.watch();
  if (!keyToRebind_) co_return false;
  PlatformHardwareKey& hardware = PlatformHardwareKey::instance();
  co_await hardware.destroy();
  alive.check();
  const HardwareResult sealed = co_await hardware.seal(*keyToRebind_);
  alive.check();
  if (sealed.status != HardwareAuth::ok || !sealed.packed) co_return false;
  co_await secrets_().write(kAppKeyHardwareEntry, *sealed.packed);
  alive.check();
  const Bytes key = *keyToRebind_;
  keyToRebind_.reset();
  co_await installAppKey_(key);
  alive.check();
  co_return true;
}

// ---- settings and the wipe ----------------------------------------------------

QCoro::Task<> AppState::setAppLockDestroy(bool destroy) {
  const LifeWatch alive = lifetime_.watch();
  if (!appLockOn) co_return;
  appLockDestroy = destroy;
  co_await persistAppLock_();
  alive.check();
  notifyListeners();
}

QCoro::Task<> AppState::setAppLockGrace(std::int64_t seconds) {
  const LifeWatch alive = lifetime_.watch();
  if (!appLockOn) co_return;
  appLockGraceSec = clampAppLockGrace(seconds);
  co_await persistAppLock_();
  alive.check();
  notifyListeners();
}

QCoro::Task<> AppState::wipeAppLock() {
  const LifeWatch alive = lifetime_.watch();
  co_await PlatformHardwareKey::instance().destroy();
  alive.check();
  co_await secrets_().remove(kAppKeyHardwareEntry);
  alive.check();
  co_await secrets_().remove(kAppKeyRecoveryEntry);
  alive.check();
  store_->deleteProfileSeal();
  co_await dropPlaintextProfile_();
  alive.check();
  clearProfileMemory_();
  appKey_.reset();
  keyToRebind_.reset();
  co_await dropBooksLocal_();
  alive.check();
  appLockOn = false;
  appKeyLost = false;
  appLockFails_ = 0;
  disarmAppLock();
  co_await persistAppLock_();
  alive.check();
  notifyListeners();
}

// Each book goes the way a removed book goes; a book that fails to go in full
// does not keep the others. The catalog is read again after each book, so that a
// book that moved to a new id meanwhile goes as well.
QCoro::Task<> AppState::dropBooksLocal_() {
  const LifeWatch alive = lifetime_.watch();
  std::set<std::string> tried;
  const auto nextBook = [&]() -> std::optional<std::string> {
    for (const Book& book : books) {
      if (!tried.contains(book.id)) return book.id;
    }
    return std::nullopt;
  };
  const auto report = [this](std::exception_ptr failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma app lock wipe: a book was not removed in full:" << e.what();
      emit writeFailed(QStringLiteral("book removal"), QString::fromUtf8(e.what()));
    } catch (...) {
    }
  };
  while (const std::optional<std::string> next = nextBook()) {
    const std::string id = *next;
    tried.insert(id);
    std::exception_ptr failure;
    try {
      co_await sync_->forgetBook(id);
      alive.check();
    } catch (...) {
      alive.check();
      failure = std::current_exception();
    }
    if (failure) report(failure);
    failure = nullptr;
    try {
      co_await dropBookLocal_(id);
      alive.check();
    } catch (...) {
      alive.check();
      failure = std::current_exception();
    }
    if (failure) report(failure);
  }
}

}  // namespace voma
