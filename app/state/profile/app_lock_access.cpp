// Locking after the grace period in the background, unlocking with the hardware
// key, recovery with the recovery code and binding to a new hardware key.
#include <QPointer>
#include <QTimer>

#include "domain/crypto/app_lock_decision.h"
#include "domain/crypto/secret_store.h"
#include "domain/platform/platform_hardware_key.h"
#include "domain/vault/book_store.h"
#include "state/profile/app_lock.h"
#include "state/profile/app_profile.h"
#include "state/sync_coordination.h"

namespace voma {
namespace {

// The returned handle owns the QTimer, so letting go of the last reference destroys the timer and
// a pending timeout never comes. Seconds become milliseconds: a grace of 15 starts a timer of
// 15000.
std::shared_ptr<void> startQtTimer(std::int64_t seconds, std::function<void()> fire) {
  auto timer = std::make_shared<QTimer>();
  timer->setSingleShot(true);
  QObject::connect(timer.get(), &QTimer::timeout, std::move(fire));
  timer->start(static_cast<int>(seconds * 1000));
  return timer;
}

}  // namespace

// ---- locking in the background -------------------------------------------------

void AppLock::arm() {
  // A running timer is left alone, so a window that turns inactive at second 0 and hidden at
  // second 10 still reaches its 15-second grace at second 15.
  if (unlockAuthRunning_ || !on || isLocked() || timer_) return;
  if (graceSec == 0) {
    lockBooks();
    return;
  }
  if (!timerStarter_) timerStarter_ = startQtTimer;
  QPointer<AppLock> self(this);
  timer_ = timerStarter_(graceSec, [self] {
    if (!self) return;
    // Forgetting the handle may delete the timer that is calling us: keep it
    // alive until this call ends.
    const std::shared_ptr<void> firing = std::move(self->timer_);
    // A window that merely lost focus still counts as foreground and stays unlocked. The handle is
    // empty by now, so a later pause or hide arms a full new grace.
    if (!self->host_.inForeground()) self->lockBooks();
  });
}

void AppLock::disarm() { timer_.reset(); }

AppLock::WindowLife AppLock::windowLifeOf(bool visible, bool minimised, bool active) {
  // Visibility is tested before minimising: a window both hidden and minimised is hidden, and
  // focus matters just for one on screen.
  if (!visible) return WindowLife::hidden;
  if (minimised) return WindowLife::paused;
  return active ? WindowLife::resumed : WindowLife::inactive;
}

void AppLock::windowLifeChanged(WindowLife life) {
  switch (life) {
    case WindowLife::resumed:
      host_.setInForeground(true);
      disarm();
      return;
    case WindowLife::inactive:
      // Still in the foreground: focus may only have gone to another window.
      arm();
      return;
    case WindowLife::paused:
    case WindowLife::hidden:
    case WindowLife::detached:
      // The mark goes down before arming because the timer's callback reads it to decide whether
      // to lock.
      host_.setInForeground(false);
      arm();
      return;
  }
}

void AppLock::lockBooks() {
  if (unlockAuthRunning_ || !on || isLocked()) return;
  // Queued writes still need their book keys: they are written first.
  const Pending flush = host_.flushWrites();
  if (flush.isDone()) {
    lockNow_();
    return;
  }
  host_.startTask([this, flush](LifeWatch alive) -> QCoro::Task<> {
    co_await flush.settled();
    alive.check();
    // The state is tested again because, during the wait, an unlock may have begun, the lock may
    // have been turned off, or another call may have locked already.
    if (!unlockAuthRunning_ && on && !isLocked()) lockNow_();
  });
}

void AppLock::lockNow_() {
  // Without this key isLocked() turns true. Listeners are told last, after the profile and book
  // keys have been cleared.
  appKey_.reset();
  core_.sync().cancelSyncTimers();
  disarm();
  profile_.clearMemory();
  host_.bookKeys().clear();
  host_.releaseAllBooks();
  core_.notifyListeners();
}

// ---- unlocking, recovery and rebinding ---------------------------------------

QCoro::Task<HardwareAuth> AppLock::unlock() {
  const LifeWatch alive = lifetime_.watch();
  if (!isLocked()) co_return HardwareAuth::ok;
  const std::optional<std::string> packed = co_await secrets_().read(kAppKeyHardwareEntry);
  alive.check();
  if (!packed || packed->empty()) {
    keyLost = true;
    core_.notifyListeners();
    co_return HardwareAuth::invalidated;
  }
  // While this flag is up, arm() and lockBooks() return at once, so losing focus to the system's
  // prompt cannot start a lock.
  beginUnlockAuth();
  HardwareResult opened;
  try {
    opened = co_await PlatformHardwareKey::instance().open(*packed);
    alive.check();
  } catch (...) {
    alive.check();
    // If the flag stayed up after an exception, later calls to arm() and lockBooks() would do
    // nothing.
    endUnlockAuth();
    throw;
  }
  endUnlockAuth();
  if (opened.status == HardwareAuth::ok && opened.bytes) {
    co_await installAppKey_(*opened.bytes);
    alive.check();
    fails_ = 0;
    co_await persist();
    alive.check();
    co_return HardwareAuth::ok;
  }
  const AppLockEffect effect = appLockDecision(opened.status, destroy);
  if (effect == AppLockEffect::keyLost) keyLost = true;
  co_await persist();
  alive.check();
  // wipe() notifies the listeners itself, so the other branch has to do it here.
  if (effect == AppLockEffect::wipe) {
    co_await wipe();
    alive.check();
  } else {
    core_.notifyListeners();
  }
  co_return opened.status;
}

QCoro::Task<> AppLock::installAppKey_(Bytes key) {
  const LifeWatch alive = lifetime_.watch();
  appKey_ = key;
  keyLost = false;
  for (const Book& book : host_.heldBooks()) {
    const std::optional<Bytes> bookKey = co_await host_.vault()->loadAppWrap(book.id, key);
    alive.check();
    // The device wrap goes once the app wrap has yielded the key. A book without an app wrap keeps
    // its device wrap.
    if (bookKey) {
      host_.bookKeys()[book.id] = *bookKey;
      co_await host_.vault()->deleteDeviceWrap(book.id);
      alive.check();
    }
  }
  co_await profile_.openSealed();
  alive.check();
  // The identity's secret opens with the app key: bind it now if start-up could not.
  co_await host_.bindCloudIdentity();
  alive.check();
  core_.notifyListeners();
  host_.reopenCurrentBook();
}

// Success does not unlock yet: the opened key waits in keyToRebind_ until rebind() installs it. A
// missing seal and a code that does not open it both give false.
QCoro::Task<bool> AppLock::recover(std::string code) {
  const LifeWatch alive = lifetime_.watch();
  const std::optional<std::string> seal = co_await secrets_().read(kAppKeyRecoveryEntry);
  alive.check();
  if (!seal || seal->empty()) co_return false;
  std::optional<Bytes> key = openRecovery(code, *seal);
  if (!key) co_return false;
  keyToRebind_ = std::move(key);
  core_.notifyListeners();
  co_return true;
}

QCoro::Task<bool> AppLock::rebind() {
  const LifeWatch alive = lifetime_.watch();
  if (!keyToRebind_) co_return false;
  PlatformHardwareKey& hardware = PlatformHardwareKey::instance();
  co_await hardware.destroy();
  alive.check();
  const HardwareResult sealed = co_await hardware.seal(*keyToRebind_);
  alive.check();
  // The waiting key is still held on this path, so rebind() can be called again.
  if (sealed.status != HardwareAuth::ok || !sealed.packed) co_return false;
  co_await secrets_().write(kAppKeyHardwareEntry, *sealed.packed);
  alive.check();
  const Bytes key = *keyToRebind_;
  // Cleared before the install, whose notification then finds keyWaitingToRebind() false.
  keyToRebind_.reset();
  co_await installAppKey_(key);
  alive.check();
  co_return true;
}

}  // namespace voma
